// The project file: its exact form, reading it back, and every way a file is refused.

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

#include "project/project_file.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/worked_project.hpp"

namespace brisane::testing {
namespace {

namespace fs = std::filesystem;

// Builds projects in memory or JSON in strings, sends them through project_file_text and
// parse_project, and compares the results as whole strings, so a changed space or word in a
// message fails a test. Text tests call the parser directly, mostly through refusal_of, which
// strips the common prefix from an error. Tests on the ProjectFiles fixture go through
// load_project and save_project with real files in a folder of their own. The example project
// below serves as a reference for the writer and as valid input that tests cut short, copy or
// spoil.
const fs::path kExample = brisane::testing::source_dir() / "examples" / "data-centre.brisane";

// Binary mode keeps line ends as they are on disk, which the byte-for-byte comparisons need. A
// file that cannot be opened gives an empty string, not an error.
std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces whatever the file held. The callers stand in the POSIX section further down, so a
// Windows build has none, hence the attribute. The length comes from the view, so NUL bytes are
// written too.
[[maybe_unused]] void write_all(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Gives each test an empty folder. The process id and the test's name are both in the path, so
// tests running at the same time in separate processes do not share one.
class ProjectFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("brisane-project-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed never reaches TearDown, and process ids come round again, so
        // leftovers under the same name are cleared first.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    // Needs write permission on the folder to empty it, so a test that takes that permission away
    // has to give it back before it ends.
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
};

// The place and the fault, without the "Cannot open ..." that names the file.
std::string refusal_of(std::string_view text) {
    // The second argument is put into the message as it stands, so the quotation marks around the
    // file name are part of what is passed.
    const auto project = parse_project(text, "\"site.brisane\"");
    // An accepted text becomes a string that no expected message equals, so the caller's
    // comparison fails and shows it.
    if (project) return "(accepted)";
    const std::string prefix = "Cannot open \"site.brisane\": ";
    // rfind with position 0 looks for the prefix at the start only, so 0 means "begins with".
    EXPECT_EQ(project.message().rfind(prefix, 0), 0u) << project.message();
    // The min keeps substr from throwing out_of_range when a message is shorter than the prefix;
    // the failed expectation above then reports it.
    return project.message().substr(std::min(prefix.size(), project.message().size()));
}

TEST(ProjectFile, WritesTheFixedForm) {
    Project project;
    project.name = "Plant \"North\"";
    // The quotation marks in the name and the backslash in the tag must each come out escaped.
    // Options that were not given leave no key behind, yet an empty space tag is still written, as
    // the second room shows.
    project.rooms.push_back(
        make_room(Calculator::co2, "Gen\\Hall", {{"length", "10"}, {"hazard", "Surface Fire"}}));
    project.rooms.push_back(make_room(Calculator::clean_agent, "", {}));
    EXPECT_EQ(project_file_text(project),
              "{\n"
              "  \"format\": \"brisane-project\",\n"
              "  \"version\": 1,\n"
              "  \"project\": \"Plant \\\"North\\\"\",\n"
              "  \"rooms\": [\n"
              "    {\n"
              "      \"calculator\": \"co2\",\n"
              "      \"space_tag\": \"Gen\\\\Hall\",\n"
              "      \"length\": \"10\",\n"
              "      \"hazard\": \"Surface Fire\"\n"
              "    },\n"
              "    {\n"
              "      \"calculator\": \"clean-agent\",\n"
              "      \"space_tag\": \"\"\n"
              "    }\n"
              "  ]\n"
              "}\n");
    // With no rooms the list closes on its own line as [] instead of opening an indented block. An
    // empty project name is still written.
    EXPECT_EQ(project_file_text(Project{}),
              "{\n  \"format\": \"brisane-project\",\n  \"version\": 1,\n  \"project\": \"\",\n"
              "  \"rooms\": []\n}\n");
}

TEST(ProjectFile, EveryTextReadsBackAsWritten) {
    Project project = worked_examples_project();
    project.name =
        std::string("Tab\there, line\nfeed, NUL ") + '\0' + " byte, \u00E9\u4E2D\U0001F525 \u2028";
    // Characters JSON must escape (quote, backslash, U+0001) stand beside ones it need not (slash,
    // angle brackets, DEL). Both kinds have to come back unchanged.
    project.rooms[0].space_tag = "<&> \"quoted\" \\ / \x7F\x01";
    project.rooms[2].space_tag = "Stra\u00DFe 5 \u2013 Halle";
    const std::string text = project_file_text(project);
    const auto read = parse_project(text, "\"t\"");
    ASSERT_TRUE(read) << read.message();
    EXPECT_EQ(read->name, project.name);
    // Stops the test here if the counts differ, since the loop indexes both lists by the same i.
    ASSERT_EQ(read->rooms.size(), project.rooms.size());
    for (std::size_t i = 0; i < project.rooms.size(); ++i) {
        EXPECT_EQ(read->rooms[i].calculator, project.rooms[i].calculator);
        EXPECT_EQ(read->rooms[i].space_tag, project.rooms[i].space_tag);
        // The mask tells an option that was never given from one given as an empty text; comparing
        // values alone could miss the difference.
        EXPECT_EQ(read->rooms[i].texts.given_mask(), project.rooms[i].texts.given_mask());
        for (std::size_t k = 0; k < kMaxRoomOptions; ++k)
            if (project.rooms[i].texts.given(k)) {
                EXPECT_EQ(read->rooms[i].texts.value(k), project.rooms[i].texts.value(k));
            }
    }
    // Writing what was read gives the same bytes, so opening and saving again does not alter a
    // file.
    EXPECT_EQ(project_file_text(read.value()), text);
}

TEST(ProjectFile, TheExampleOpensSavesAndOpensByteForByte) {
    const std::string original = read_all(kExample);
    const auto first = load_project(kExample);
    ASSERT_TRUE(first) << first.message();
    EXPECT_EQ(first->name, "Harbour Data Centre");
    ASSERT_EQ(first->rooms.size(), 5u);
    // The example has to be kept in the writer's exact form: a change to indentation, key order or
    // escaping in project_file_text means the example must change with it.
    EXPECT_EQ(project_file_text(first.value()), original);
    // Goes past reading: each of the five rooms must also compute, so an example that parses but
    // holds an impossible room fails here.
    const auto results = compute_project(first.value());
    EXPECT_EQ(results.totals.failed, 0u);
    EXPECT_EQ(results.totals.co2_rooms, 2u);
}

TEST(ProjectFile, UnknownKeysAndTheOtherCalculatorsKeysArePassedOver) {
    // The "generator" key comes before "format", so the format need not be the first key. Unknown
    // values may be nested objects, lists, null or numbers. "agent" is a real key, but of the
    // clean-agent calculator, so in a co2 room it is passed over like "colour".
    const auto project = parse_project(R"({
        "generator": {"name": "later version", "list": [1, [2, {"x": null}]]},
        "format": "brisane-project", "version": 1, "project": "P",
        "rooms": [{"calculator": "co2", "colour": [true, false], "agent": "HFC-125",
                   "length": "2", "notes": {"a": "b"}, "width": "2", "height": "2"}],
        "zz": 1.5e300})",
                                       "\"t\"");
    ASSERT_TRUE(project) << project.message();
    ASSERT_EQ(project->rooms.size(), 1u);
    EXPECT_EQ(project->rooms[0].calculator, Calculator::co2);
    EXPECT_TRUE(project->rooms[0].texts.given(co2_opt::height));
    // An absent key stays "not given" after reading; no default is filled in.
    EXPECT_FALSE(project->rooms[0].texts.given(co2_opt::hazard));
}

TEST(ProjectFile, RoomThreeWithANegativeLengthIsRefusedByNumberAndKey) {
    auto project = load_project(kExample);
    ASSERT_TRUE(project);
    // The typed text is stored and written without being judged; the refusal comes on reading.
    // Index 2 is room 3 in the message because rooms are counted from 1 there.
    project.value().rooms[2].texts.set(fm_opt::length, "-4");
    EXPECT_EQ(refusal_of(project_file_text(project.value())),
              "room 3, \"length\": \"-4\" is not a number of zero or more");
}

// One row of a table: the input, the exact message after the prefix, and a name printed when the
// row fails. The text is a std::string because some rows contain NUL bytes, at which a plain C
// string would end.
struct Refusal {
    const char* name;
    std::string text;
    std::string message;
};

// Both arguments are pasted in as raw JSON, so a caller can make the version a text by passing its
// quotation marks, or give several rooms separated by commas.
std::string document(std::string_view rooms, std::string_view version = "1") {
    return std::string(R"({"format": "brisane-project", "version": )") + std::string(version) +
           R"(, "project": "P", "rooms": [)" + std::string(rooms) + "]}";
}

// Has a length but no width or height and is still a valid room to the parser: reading checks the
// texts that are there, not whether the room can be computed.
constexpr const char* kRoom = R"({"calculator": "co2", "length": "1"})";

TEST(ProjectFile, RefusesWhatIsNotAProjectSayingWhere) {
    // The string is 108 characters long, and two expected columns rest on that. Cutting 9 leaves
    // 99, so the end is met at column 100, inside the "length" key; adding " {}" puts the stray
    // brace at column 110. A change to document() or kRoom moves both.
    const std::string good = document(kRoom);
    const Refusal cases[] = {
        {"empty", "", "the file is empty"},
        {"blank", "  \n",
         "line 2, column 1: invalid JSON: syntax error while parsing value - "
         "unexpected end of input; expected '[', '{', or a literal"},
        {"truncated", good.substr(0, good.size() - 9),
         "line 1, column 100: invalid JSON: syntax error while parsing object key - invalid "
         "string: missing closing quote; last read: '\"length'; expected string literal"},
        {"syntax on line 3", "{\n  \"format\": \"brisane-project\",\n  \"version\": 1 x\n}",
         "line 3, column 16: invalid JSON: syntax error while parsing object - invalid literal; "
         "last read: '1 x'; expected '}'"},
        {"column in characters", "{\"project\": \"\u00E9\u00E9\u00E9\" ]}",
         "line 1, column 19: invalid JSON: syntax error while parsing object - unexpected ']'; "
         "expected '}'"},
        {"trailing text", good + " {}",
         "line 1, column 110: invalid JSON: syntax error while parsing value - unexpected '{'; "
         "expected end of input"},
        {"another document", R"({"name": "x", "items": [1, 2]})",
         "not a Brisane project file (no \"format\": \"brisane-project\")"},
        {"a list", "[1, 2]", "not a Brisane project file (no \"format\": \"brisane-project\")"},
        {"a text", "\"brisane-project\"",
         "not a Brisane project file (no \"format\": \"brisane-project\")"},
        {"other format", R"({"format": "brisane-projects", "version": 1, "rooms": []})",
         "not a Brisane project file (no \"format\": \"brisane-project\")"},
        {"format not a text", R"({"format": ["brisane-project"], "version": 1, "rooms": []})",
         "not a Brisane project file (no \"format\": \"brisane-project\")"},
        {"newer version", document("{\"calculator\": \"heat\"}", "2"),
         "the file is of version 2, newer than this program reads (version 1); it needs a later "
         "Brisane"},
        {"version as text", document(kRoom, "\"1\""), "\"version\" is not a whole number"},
        {"version negative", document(kRoom, "-1"), "\"version\" is not a whole number"},
        {"version fraction", document(kRoom, "1.5"), "\"version\" is not a whole number"},
        {"version zero", document(kRoom, "0"),
         "\"version\" 0 is not a version of the project file"},
        {"no version", R"({"format": "brisane-project", "rooms": []})", "no \"version\""},
        {"no rooms", R"({"format": "brisane-project", "version": 1})", "no \"rooms\" list"},
        {"rooms not a list", R"({"format": "brisane-project", "version": 1, "rooms": {}})",
         "\"rooms\" is not a list"},
        {"project not a text",
         R"({"format": "brisane-project", "version": 1, "project": 7, "rooms": []})",
         "\"project\" is not a text"},
        {"key twice", R"({"format": "brisane-project", "version": 1, "rooms": [], "rooms": []})",
         "\"rooms\" given twice"},
        {"room not an object", document(std::string(kRoom) + ", \"co2\""),
         "room 2 is not an object"},
        {"room a list", document("[{\"calculator\": \"co2\"}]"), "room 1 is not an object"},
        {"value an object", document(std::string(kRoom) + R"(, {"calculator": {"co2": 1}})"),
         "room 2, \"calculator\": not a text"},
        {"occupancy neither", document(R"({"calculator": "co2", "occupied": "maybe"})"),
         "room 1, \"occupied\": \"maybe\" is neither true nor false"},
        {"occupancy a number", document(R"({"calculator": "co2", "occupied": 0})"),
         "room 1, \"occupied\": not a text"},
        {"a switch elsewhere", document(R"({"calculator": "co2", "area": true})"),
         "room 1, \"area\": not a text"},
        {"no calculator", document(std::string(kRoom) + R"(, {"length": "1"})"),
         "room 2: no \"calculator\"; valid calculators: \"clean-agent\", \"co2\""},
        {"unknown calculator", document(R"({"calculator": "foam"})"),
         "room 1, \"calculator\": unknown calculator \"foam\"; valid calculators: "
         "\"clean-agent\", \"co2\""},
        {"unknown agent", document(R"({"calculator": "clean-agent", "agent": "Halon 1301"})"),
         "room 1, \"agent\": unknown agent \"Halon 1301\"; valid agents: \"HFC-227ea (FM-200)\", "
         "\"FK-5-1-12 (Novec 1230)\", \"HFC-125\""},
        {"unknown hazard", document(R"({"calculator": "co2", "hazard": "Kitchen"})"),
         "room 1, \"hazard\": unknown hazard \"Kitchen\"; valid hazards: \"Surface Fire\", "
         "\"Electrical (Gen) < 56.6m\u00B3\", \"Electrical (Gen) > 56.6m\u00B3\", \"Record "
         "Storage (Bulk Paper)\", \"Fur Storage / Dust Collectors\""},
        {"field the page refuses", document(R"({"calculator": "co2", "area": "1,5"})"),
         "room 1, \"area\": \"1,5\" is not a number of zero or more"},
        {"number instead of text", document(R"({"calculator": "co2", "width": 4})"),
         "room 1, \"width\": not a text"},
        {"room key twice", document(R"({"calculator": "co2", "width": "4", "width": "5"})"),
         "room 1, \"width\": given twice"},
        {"raw NUL", std::string("{\"project\": \"a\0b\"}", 18),
         "line 1, column 15: invalid JSON: syntax error while parsing value - invalid string: "
         "control character U+0000 (NUL) must be escaped to \\u0000; last read: '\"a<U+0000>'"},
        {"NUL outside strings", std::string("{\0}", 3),
         "line 1, column 2: invalid JSON: syntax error while parsing object key - unexpected "
         "end of input; expected string literal"},
        {"bad UTF-8", "{\"project\": \"\xC3\x28\"}",
         "line 1, column 15: invalid JSON: syntax error while parsing value - invalid string: "
         "ill-formed UTF-8 byte; last read: '\"\xEF\xBF\xBD('"},
        {"lone surrogate", R"({"project": "\ud800"})",
         "line 1, column 20: invalid JSON: syntax error while parsing value - invalid string: "
         "surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF; last read: '\"\\ud800\"'"},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch; the row's name says
    // which one failed.
    for (const Refusal& c : cases) EXPECT_EQ(refusal_of(c.text), c.message) << c.name;
}

// The document's details: after "project", only the texts that are not empty, none at all
// when every one is empty (so that older files keep their bytes).
TEST(ProjectFile, DetailsAreWrittenOnlyWhereTheyHoldText) {
    Project project;
    project.name = "P";
    project.details.revision = "B";
    project.details.prepared_by = "J. \"Jo\" M\u00FCller";
    // Two of the fields are set, so just those two keys appear, and the comma falls between them
    // with none after the last.
    EXPECT_EQ(project_file_text(project),
              "{\n  \"format\": \"brisane-project\",\n  \"version\": 1,\n  \"project\": \"P\",\n"
              "  \"details\": {\n"
              "    \"revision\": \"B\",\n"
              "    \"prepared_by\": \"J. \\\"Jo\\\" M\u00FCller\"\n"
              "  },\n"
              "  \"rooms\": []\n}\n");
    project.details = {};
    // With every field empty the whole "details" object goes, not only its keys.
    EXPECT_EQ(project_file_text(project).find("details"), std::string::npos);
}

TEST(ProjectFile, EveryDetailReadsBackAsWritten) {
    Project project = worked_examples_project();
    // Mixes a NUL, a right-to-left override, a combining accent and markup characters with 40000
    // further letters, so a field that were cut, cleaned or limited in length would not compare
    // equal.
    const std::string odd =
        std::string("NUL ") + '\0' + " \u202E\u0301 <&> \\ " + std::string(40000, 'x');
    // Each field gets its own key and a running number in front of the odd text, so two fields
    // swapped by the writer or the reader would show. Going through the field table also brings in
    // a field added to it later.
    std::size_t n = 0;
    for (const ProjectDetailField& field : kProjectDetailFields)
        project.details.*(field.member) = std::string(field.key) + " " + std::to_string(++n) + odd;
    const std::string text = project_file_text(project);
    const auto read = parse_project(text, "\"t\"");
    ASSERT_TRUE(read) << read.message();
    EXPECT_EQ(read->details, project.details);
    EXPECT_EQ(read->rooms.size(), project.rooms.size());
    EXPECT_EQ(project_file_text(read.value()), text);
}

TEST(ProjectFile, DetailsAreReadInAnyOrderAndUnknownOnesPassedOver) {
    // "stamp" is a number and "later" an object, which is allowed because neither key is known;
    // the same values under a known key are refused. The empty "checked_by" reads the same as one
    // left out.
    const auto project = parse_project(R"({"details": {"approved_by": "A", "later": {"x": [1]},
        "project_no": "P-1", "stamp": 3, "checked_by": ""},
        "format": "brisane-project", "version": 1, "project": "P", "rooms": []})",
                                       "\"t\"");
    ASSERT_TRUE(project) << project.message();
    ProjectDetails expected;
    expected.approved_by = "A";
    expected.project_no = "P-1";
    EXPECT_EQ(project->details, expected);
    // A file with no "details" key at all is accepted and gives empty details.
    const auto without = parse_project(document(kRoom), "\"t\"");
    ASSERT_TRUE(without);
    EXPECT_TRUE(without->details.empty());
}

TEST(ProjectFile, RefusesDetailsThatAreNotTexts) {
    // Pastes the argument in as raw JSON, so that it can be a list, a text or null as well as an
    // object.
    const auto with_details = [](std::string_view details) {
        return std::string(R"({"format": "brisane-project", "version": 1, "details": )") +
               std::string(details) + R"(, "rooms": []})";
    };
    // Even null is refused: leaving details out means leaving out the key. A fault inside the
    // object names both keys, while a repeated "details" names just the outer one.
    const Refusal cases[] = {
        {"a list", with_details(R"(["A"])"), "\"details\" is not an object"},
        {"a text", with_details(R"("Rev A")"), "\"details\" is not an object"},
        {"null", with_details("null"), "\"details\" is not an object"},
        {"a number", with_details(R"({"revision": 2})"), "\"details\", \"revision\": not a text"},
        {"true", with_details(R"({"checked_by": true})"),
         "\"details\", \"checked_by\": not a text"},
        {"an object", with_details(R"({"prepared_by": {"name": "x"}})"),
         "\"details\", \"prepared_by\": not a text"},
        {"a list inside", with_details(R"({"document_no": ["D-1"]})"),
         "\"details\", \"document_no\": not a text"},
        {"key twice", with_details(R"({"revision": "A", "revision": "B"})"),
         "\"details\", \"revision\": given twice"},
        {"details twice",
         R"({"format": "brisane-project", "version": 1, "details": {}, "details": {}, "rooms": []})",
         "\"details\" given twice"},
    };
    for (const Refusal& c : cases) EXPECT_EQ(refusal_of(c.text), c.message) << c.name;
}

// Here the rooms also come before the version in the text, so a reader that judged keys as it met
// them would complain about "heat" or the bare number 1 first.
TEST(ProjectFile, TheVersionIsJudgedBeforeTheRooms) {
    // A later version may hold rooms this one cannot read; the message says why.
    EXPECT_EQ(refusal_of(R"({"rooms": [{"calculator": "heat", "length": 1}], "version": 3,
                             "format": "brisane-project"})"),
              "the file is of version 3, newer than this program reads (version 1); it needs a "
              "later Brisane");
}

TEST(ProjectFile, DeepNestingInAnUnknownKeyNeitherCrashesNorRecurses) {
    // 200000 levels would exhaust the stack of a parser that calls itself once per level, so
    // skipping an unknown value must not depend on call depth.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    EXPECT_TRUE(parse_project(
        R"({"format": "brisane-project", "version": 1, "x": )" + deep + R"(, "rooms": []})",
        "\"t\""));
    // The brackets are never closed, yet the message is about the format, not the syntax: a
    // document that opens as a list is turned away before its missing end matters. 28 is the
    // length of the expected beginning.
    EXPECT_EQ(refusal_of(std::string(200000, '[')).substr(0, 28), "not a Brisane project file (");
}

// The files themselves, as a POSIX system has them: pipes, devices, links, owners, and
// the paths its messages quote. The Windows build runs the text tests above.
#if !defined(_WIN32)
TEST(ProjectFile, TheOccupancyMayBeWrittenAsTrueOrFalseAndReadsBackAsItsText) {
    // "occupied" takes a bare true or false as well as a text; other options refuse the bare form.
    // "max_temp" may be below zero, unlike a length.
    const auto project = parse_project(
        R"({"format": "brisane-project", "version": 1, "project": "", "rooms": [
            {"calculator": "co2", "occupied": false},
            {"calculator": "clean-agent", "occupied": true, "max_temp": "-5"}]})",
        "\"t\"");
    ASSERT_TRUE(project) << project.message();
    EXPECT_EQ(project->rooms[0].texts.value(co2_opt::occupied), "false");
    EXPECT_EQ(project->rooms[1].texts.value(fm_opt::occupied), "true");
    EXPECT_EQ(project->rooms[1].texts.value(fm_opt::max_temp), "-5");
    const std::string text = project_file_text(project.value());
    // The bare word was turned into a text on reading, so saving writes it with quotation marks.
    // From then on the file keeps its bytes.
    EXPECT_NE(text.find("\"occupied\": \"false\""), std::string::npos) << text;
    EXPECT_EQ(project_file_text(parse_project(text, "\"t\"").value()), text);
}

TEST_F(ProjectFiles, RefusesFilesThatAreMissingEmptyOrNotFiles) {
    const fs::path missing = folder_ / "missing.brisane";
    EXPECT_EQ(load_project(missing).message(),
              "Cannot open \"" + missing.string() + "\": no such file");
    // The folder exists and can be opened on POSIX systems, so it needs a message of its own
    // rather than "no such file".
    EXPECT_EQ(load_project(folder_).message(),
              "Cannot open \"" + folder_.string() + "\": is a folder, not a project file");
    const fs::path empty = folder_ / "empty.brisane";
    write_all(empty, "");
    EXPECT_EQ(load_project(empty).message(),
              "Cannot open \"" + empty.string() + "\": the file is empty");
    // A reader that opened a pipe would wait for a writer that never comes.
    const fs::path fifo = folder_ / "pipe.brisane";
    // ASSERT, because without the pipe the next check would meet a missing file and fail for a
    // misleading reason.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(load_project(fifo).message(),
              "Cannot open \"" + fifo.string() + "\": not a regular file");
    // Reading this device never reaches an end, so it has to be refused by its kind, not by its
    // content.
    EXPECT_EQ(load_project("/dev/zero").message(), "Cannot open \"/dev/zero\": not a regular file");
    // The kernel's files call themselves regular: /proc/kmsg would block the reader until
    // the kernel logs a line, and the rest are no project either. Never read.
    for (const char* system_file : {"/proc/kmsg", "/proc/self/status", "/sys/kernel/uevent_seqnum"}) {
        // Not every system or container has these files, so the absent ones are skipped.
        if (!fs::exists(system_file)) continue;
        EXPECT_EQ(load_project(system_file).message(),
                  "Cannot open \"" + std::string(system_file) +
                      "\": it is a file of the system, not a regular file");
    }
}

TEST_F(ProjectFiles, RefusesTruncatedAndUnreadableFilesNamingThem) {
    const std::string text = read_all(kExample);
    const fs::path cut = folder_ / "cut.brisane";
    write_all(cut, text.substr(0, text.size() / 2));
    const auto refused = load_project(cut);
    ASSERT_FALSE(refused);
    // The line where the cut falls depends on the example's length, so the check stops at "line "
    // and does not fix a number.
    EXPECT_EQ(refused.message().rfind("Cannot open \"" + cut.string() + "\": line ", 0), 0u)
        << refused.message();
    EXPECT_NE(refused.message().find("invalid JSON"), std::string::npos);

    // The case is left out for root, whom the missing permissions would not stop.
    if (::geteuid() != 0) {  // root reads every file
        const fs::path locked = folder_ / "locked.brisane";
        write_all(locked, text);
        fs::permissions(locked, fs::perms::none);
        EXPECT_EQ(load_project(locked).message(),
                  "Cannot open \"" + locked.string() + "\": cannot be opened: Permission denied");
    }
}

TEST_F(ProjectFiles, OpensThroughALinkAndNamesTheFileWithOddCharacters) {
    const fs::path odd = folder_ / "Halle \"B\"\n.brisane";
    write_all(odd, read_all(kExample));
    const fs::path link = folder_ / "link.brisane";
    fs::create_symlink(odd, link);
    EXPECT_TRUE(load_project(link));
    // Spoils the file after the link has been checked, so that the next load fails and has to
    // quote the odd name. The lone brace ends at column 1, so the missing rest is reported at
    // column 2.
    write_all(odd, "{");
    // The quotation marks and the line feed in the name must appear escaped, which keeps the
    // message on one line and shows where the name ends.
    const std::string expected =
        "Cannot open \"" + folder_.string() + "/Halle \\\"B\\\"\\n.brisane\": line 1, column 2: ";
    EXPECT_EQ(load_project(odd).message().substr(0, expected.size()), expected);
}

TEST_F(ProjectFiles, HundredMegabytesOfGarbageAreRefusedQuicklyWithoutReadingThem) {
    const fs::path huge = folder_ / "huge.brisane";
    {
        // The inner block closes the stream, so the bytes are flushed and the size is final before
        // the file is loaded.
        std::ofstream out(huge, std::ios::binary);
        // A fixed seed gives the same garbage on each run. One block of 1 MiB is filled and
        // written 100 times, which is cheaper than drawing 100 MiB of random bytes and still well
        // over the 32 MB limit.
        std::mt19937 random(7);
        std::string block(1 << 20, '\0');
        for (char& c : block) c = static_cast<char>(random());
        for (int i = 0; i < 100; ++i)
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    EXPECT_EQ(load_project(huge).message(),
              "Cannot open \"" + huge.string() + "\": larger than 32 MB, which no project file is");

    // Garbage below the cap fails at its first byte.
    const fs::path small = folder_ / "small.brisane";
    std::string garbage(4 << 20, '\0');
    std::mt19937 random(11);
    // Setting the top bit leaves no ASCII character in the data, so no byte can be a space, a
    // brace or a quote, and the parser has nothing to accept before its first error.
    for (char& c : garbage) c = static_cast<char>(random() | 0x80);
    write_all(small, garbage);
    const auto refused = load_project(small);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.message().find(": line 1, column 1: invalid JSON"), std::string::npos)
        << refused.message();
    // Guards against an error that quotes the 4 MiB of input back in its message.
    EXPECT_LT(refused.message().size(), 400u);
}

TEST_F(ProjectFiles, SavingWritesTheFileTextAndKeepsTheOldFileOnFailure) {
    const fs::path target = folder_ / "site.brisane";
    const Project project = worked_examples_project();
    ASSERT_TRUE(save_project(target, project));
    EXPECT_EQ(read_all(target), project_file_text(project));
    const auto reopened = load_project(target);
    ASSERT_TRUE(reopened) << reopened.message();
    EXPECT_EQ(project_file_text(reopened.value()), project_file_text(project));

    // The parent folder is missing; saving must report that and not create the folder.
    const fs::path nowhere = folder_ / "no-such-folder" / "site.brisane";
    const auto failed = save_project(nowhere, project);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.message().rfind("Cannot save \"" + nowhere.string() + "\": ", 0), 0u)
        << failed.message();
    EXPECT_FALSE(fs::exists(nowhere));
    if (::geteuid() != 0) {
        // The folder loses write permission while the file itself stays writable. Overwriting in
        // place would therefore succeed, so the expected failure holds only for a save that needs
        // to create a file in the folder first.
        fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
        Project changed = project;
        changed.name = "changed";
        // Must stay an EXPECT: an ASSERT would leave the test before the permissions are restored,
        // and TearDown could not empty the folder.
        EXPECT_FALSE(save_project(target, changed));
        fs::permissions(folder_, fs::perms::owner_all);
        EXPECT_EQ(read_all(target), project_file_text(project));
    }
}

TEST_F(ProjectFiles, SavingThroughALinkKeepsTheLinkAndRefusesWhatIsNoFile) {
    const fs::path real = folder_ / "real.brisane";
    const fs::path link = folder_ / "link.brisane";
    write_all(real, "old");
    // Owner-only access differs from what a new file gets under a common umask, so finding it
    // again after the save shows that the permissions were carried over.
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(real, link);
    const Project project = worked_examples_project();
    ASSERT_TRUE(save_project(link, project));
    // Putting a new file at the link's own path would replace the link and leave real.brisane with
    // its old text; this check and the next rule that out.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_all(real), project_file_text(project));
    // The mask keeps only the read, write and execute bits of owner, group and others.
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    const fs::path fifo = folder_ / "pipe.brisane";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe for writing can wait for a reader, so the save has to see what the target is
    // before it writes.
    const auto refused = save_project(fifo, project);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.message().rfind("Cannot save \"" + fifo.string() + "\": ", 0), 0u)
        << refused.message();
    EXPECT_FALSE(save_project(folder_, project));
}

#endif

}  // namespace
}  // namespace brisane::testing
