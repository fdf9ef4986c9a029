// The batch command: JSON Lines in, one answer line per input line out.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "project/rooms.hpp"
#include "tests/cli/cli_run.hpp"
#include "tools/brisane_calc/batch.hpp"

namespace brisane::cli::testing {
namespace {

// Every line is parsed on its own, and nlohmann's parse throws on malformed text, so an answer
// that is not one complete JSON value per line ends the calling test.
std::vector<nlohmann::json> answers_of(const std::string& out) {
    std::vector<nlohmann::json> answers;
    for (const auto& line : split_lines(out)) answers.push_back(nlohmann::json::parse(line));
    return answers;
}

// Both expectations hold for inputs with refused lines too: a bad line is reported in its own
// answer and changes neither the exit code nor standard error.
std::vector<nlohmann::json> run_batch_text(const std::string& input) {
    const auto run = run_tool({"batch"}, input);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.err, "");
    return answers_of(run.out);
}

// What the calculator command prints for the same room with --json.
nlohmann::json record_of(std::vector<std::string> args) {
    // The list arrived by value, so the added flag stays out of the caller's copy.
    args.push_back("--json");
    const auto out = run_tool(args).out;
    EXPECT_FALSE(out.empty());
    return nlohmann::json::parse(out);
}

// Gives only the summary text, for comparing an answer with the single-room command without its
// other keys.
std::string summary_of(const std::vector<std::string>& args) {
    return record_of(args)["summary"].get<std::string>();
}

const char* const kElectricalSmall = "Electrical (Gen) < 56.6m\u00B3";

TEST(Batch, AnswersGoodAndBadLinesInOrderAndGoesOn) {
    // The last line needs the raw string delimiter j: its agent name ends in a bracket directly
    // followed by a quote, which would close a plain R"( literal early.
    const std::string input =
        R"({"calculator":"clean-agent","length":"10","width":"8","height":"3"})"
        "\n"
        "not json\n"
        R"({"calculator":"co2","length":"10","width":"8","height":"3","area":"0.5","opening_height":"1.2"})"
        "\n"
        R"({"calculator":"clean-agent","length":"10","width":"0","height":"3"})"
        "\n"
        R"({"calculator":"co2","hazard":"Electrical (Gen) < 56.6m\u00b3","length":"5","width":"4","height":"3","area":"0.2","opening_height":"2.5"})"
        "\n"
        R"j({"height":"3","width":"4","length":"5","safety":"7","altitude":"1000","class":"Class B","agent":"FK-5-1-12 (Novec 1230)","calculator":"clean-agent"})j";
    const auto answers = run_batch_text(input);
    ASSERT_EQ(answers.size(), 6u);

    const std::vector<std::string> clean_agent_1 = {"clean-agent", "--length", "10", "--width",
                                                    "8",           "--height", "3"};
    const nlohmann::json record_1 = record_of(clean_agent_1);
    // The whole object is compared, so a key beyond these three would fail here. The CO2 answers
    // further down are compared by their summary alone.
    EXPECT_EQ(answers[0],
              (nlohmann::json{
                  {"ok", true}, {"summary", record_1["summary"]}, {"checks", record_1["checks"]}}));
    EXPECT_EQ(answers[1]["ok"], false);
    EXPECT_EQ(answers[1]["line"], 2);
    // With a start position of 0, rfind can match only at the beginning, so this checks a prefix
    // and leaves the details of the parse error open.
    EXPECT_EQ(answers[1]["message"].get<std::string>().rfind("line 2: invalid JSON", 0), 0u);
    EXPECT_EQ(answers[2]["summary"],
              summary_of({"co2", "--length", "10", "--width", "8", "--height", "3", "--area", "0.5",
                          "--opening-height", "1.2"}));
    // A calculation failure answers with the dialog's message, as the page shows it.
    EXPECT_EQ(answers[3],
              (nlohmann::json{{"ok", false}, {"line", 4}, {"message", "Invalid Input"}}));
    EXPECT_EQ(answers[4]["summary"],
              summary_of({"co2", "--hazard", kElectricalSmall, "--length", "5", "--width", "4",
                          "--height", "3", "--area", "0.2", "--opening-height", "2.5"}));
    // Keys in any order; the last line needs no line feed.
    EXPECT_EQ(answers[5]["summary"],
              summary_of({"clean-agent", "--agent", "FK-5-1-12 (Novec 1230)", "--class", "Class B",
                          "--length", "5", "--width", "4", "--height", "3", "--altitude", "1000",
                          "--safety", "7"}));
}

// The batch takes its lines by quick paths (plain texts read in place, summaries
// written into kept buffers); every answer must still be the one the per-room
// functions give for the same texts, whatever mix of good, odd and bad texts.
// Notepad writes a byte order mark at the start of a UTF-8 file: the first line is read as the
// same line without it; a mark further on is no JSON and is refused as before.
TEST(Batch, AByteOrderMarkAtTheStartIsNoPartOfTheFirstLine) {
    const std::string room = R"({"calculator":"clean-agent","length":"10","width":"8","height":"3"})";
    const auto plain = run_batch_text(room + "\n" + room + "\n");
    // The same three bytes stand before both rooms, so only their position can explain a
    // difference between the two answers.
    const auto marked = run_batch_text("\xEF\xBB\xBF" + room + "\n\xEF\xBB\xBF" + room + "\n");
    ASSERT_EQ(marked.size(), 2u);
    EXPECT_EQ(marked[0], plain[0]);
    EXPECT_EQ(marked[1]["ok"], false);
    EXPECT_EQ(marked[1]["line"], 2);
}

TEST(Batch, AnswersAreThoseOfThePerRoomFunctionsOnRandomRooms) {
    // Each numeric option draws from this list. It mixes ordinary numbers with signs, exponents,
    // blanks around digits, decimal commas, stray characters, an empty text and values such as
    // 1e400, which is beyond the range of a double.
    const std::vector<std::string> numbers = {"12.3456",
                                              "0",
                                              "-0",
                                              "7",
                                              "1e3",
                                              " 5 ",
                                              ".",
                                              "",
                                              "12,5",
                                              "-3.2",
                                              "abc",
                                              "99.99",
                                              "100",
                                              "0.000",
                                              "1234567.891",
                                              "3\t",
                                              "4\"",
                                              "1e400",
                                              "2.5E-2",
                                              "+4",
                                              "5\u00B3",
                                              "08.50",
                                              "-",
                                              "-.",
                                              "1.",
                                              "-0.0",
                                              "9007199254740993",
                                              "12345678901234567890"};
    // The seed is fixed, and the C++ standard fixes the sequence of mt19937. Taking remainders
    // instead of using a library distribution keeps the draws the same with every standard
    // library, so a failing room can be reproduced.
    std::mt19937 random(31);
    auto pick = [&](const auto& from) { return from[random() % from.size()]; };
    std::string input;
    std::vector<std::pair<Calculator, RoomTexts>> rooms;
    for (int i = 0; i < 3000; ++i) {
        const Calculator id = random() % 2 == 0 ? Calculator::clean_agent : Calculator::co2;
        const CalculatorForm& form = calculator_form(id);
        // ordered_json writes keys in the order they are added, where plain json would sort them.
        // The keys therefore follow the form's order, which the search for the first refusal below
        // also uses.
        nlohmann::ordered_json line = {{"calculator", std::string(form.name)}};
        RoomTexts texts;
        for (std::size_t k = 0; k < form.options.size(); ++k) {
            if (random() % 5 == 0) continue;  // absent: the page's default
            const RoomOption& option = form.options[k];
            // A number is drawn for every kind of option and then replaced for agents, fire
            // classes and hazards, which therefore always get a known name. The bad texts come
            // from the numeric options and from some of the switches.
            std::string text = pick(numbers);
            if (option.kind == ValueKind::agent)
                text = AGENT_DATA[random() % AGENT_DATA.size()].name;
            if (option.kind == ValueKind::fire_class) text = pick(FIRE_CLASSES);
            if (option.kind == ValueKind::hazard) text = pick(CO2_HAZARD_LABELS);
            // In one case out of four the text from the number list stays, so a switch is also
            // given values such as "12,5" that are neither true nor false.
            if (option.kind == ValueKind::occupancy && random() % 4 != 0)
                text = random() % 2 == 0 ? "true" : "false";
            // A switch also takes JSON's own true and false.
            if (option.kind == ValueKind::occupancy && (text == "true" || text == "false") &&
                random() % 2 == 0)
                line[std::string(option.key)] = text == "true";
            else
                line[std::string(option.key)] = text;
            // A switch is recorded as the text "true" or "false" even when the line carries a JSON
            // boolean, so both spellings are held to the same expected answer.
            texts.set(k, text);
        }
        input += line.dump(-1, ' ', random() % 2 == 0) + "\n";
        // The room at index i belongs to input line i + 1, which the expected answers below rely
        // on.
        rooms.emplace_back(id, texts);
    }
    const auto run = run_tool({"batch"}, input);
    const auto lines = split_lines(run.out);
    // A fatal check, because the loop below indexes lines by the position of the room.
    ASSERT_EQ(lines.size(), rooms.size());
    for (std::size_t i = 0; i < rooms.size(); ++i) {
        const auto& [id, texts] = rooms[i];
        const CalculatorForm& form = calculator_form(id);
        // Only the first bad value in form order is reported, so the search stops as soon as
        // refusal is filled. If both the first and the third option are bad, the expected message
        // names the first alone.
        std::string refusal;
        for (std::size_t k = 0; k < form.options.size() && refusal.empty(); ++k) {
            if (!texts.given[k]) continue;
            const std::string reason = check_value(form.options[k], texts.value[k]);
            if (!reason.empty()) refusal = quote_for_message(form.options[k].key) + ": " + reason;
        }
        std::string expected;
        // The stages are tried in the order refusal, calculation, checks, and the first to fail
        // decides the answer. Only a refusal puts the line number into the message; the two later
        // failures pass their message on unchanged.
        if (!refusal.empty()) {
            expected = nlohmann::ordered_json{{"ok", false},
                                              {"line", i + 1},
                                              {"message",
                                               "line " + std::to_string(i + 1) + ": " + refusal}}
                           .dump();
        } else if (const auto record = compute_room(id, texts); !record) {
            expected =
                nlohmann::ordered_json{
                    {"ok", false}, {"line", i + 1}, {"message", record.message()}}
                    .dump();
        } else if (const auto checks = compute_room_checks(id, texts, record.value()); !checks) {
            // record was declared in the condition of the previous branch and stays in scope for
            // the rest of the chain, so this branch and the last one use it without computing the
            // room again.
            expected =
                nlohmann::ordered_json{
                    {"ok", false}, {"line", i + 1}, {"message", checks.message()}}
                    .dump();
        } else {
            // A good answer is put together as text, piece by piece, because it is compared byte
            // for byte below; a detour through a JSON object could change the spelling of numbers
            // or escapes.
            expected = "{\"ok\":true,\"summary\":";
            append_json_string(expected, format_summary(record.value()));
            expected += ",\"checks\":";
            append_checks_json(expected, checks.value());
            append_design_quantity_json(expected, record.value());
            expected += "}";
        }
        // Comparing parsed values ignores key order and the way characters are escaped, which is
        // all that is asked of a refused line.
        EXPECT_EQ(nlohmann::json::parse(lines[i]), nlohmann::json::parse(expected)) << lines[i];
        // Every other answer, calculation failures included, must also match in its exact bytes.
        if (refusal.empty()) {
            EXPECT_EQ(lines[i], expected);
        }
    }
}

TEST(Batch, RefusedLinesNameTheLineAndTheProblem) {
    // Each fragment has to occur somewhere in the message; their order is not checked, nor is the
    // wording between them.
    struct Case {
        std::string line;
        std::vector<std::string> fragments;
    };
    // Byte positions count from 1: {"calculator":"co2" is 19 bytes long, so its missing brace is
    // reported at byte 20, just past the end. The NUL in the next to last case is appended as a
    // single character, because a string built from a plain literal would stop at it.
    const std::vector<Case> cases = {
        {"", {"blank line"}},
        {" \t\r", {"blank line"}},
        {"[\"co2\"]", {"invalid JSON at byte 1", "expected a JSON object"}},
        {"{\"calculator\":\"co2\"", {"invalid JSON at byte 20"}},
        {R"({"calculator":"co2","length":10})", {"the value of \"length\" is not a text"}},
        {R"({"calculator":"co2","length":null})", {"\"length\" is not a text"}},
        {R"({"calculator":"co2","colour":"red"})", {"unknown key \"colour\""}},
        {R"({"calculator":"co2","length":"1","length":"2"})", {"key \"length\" given twice"}},
        {R"({"length":"1"})", {"no \"calculator\" key", "\"clean-agent\"", "\"co2\""}},
        {R"({"calculator":"CO2"})", {"unknown calculator \"CO2\"", "\"clean-agent\", \"co2\""}},
        {R"({"calculator":"co2","agent":"HFC-125"})",
         {"key \"agent\" does not apply to the co2 calculator"}},
        {R"({"calculator":"clean-agent","opening_height":"1"})",
         {"key \"opening_height\" does not apply to the clean-agent calculator"}},
        {R"({"calculator":"clean-agent","length":"-5"})",
         {"\"length\": \"-5\" is not a number of zero or more"}},
        {R"({"calculator":"clean-agent","conc":"1,5"})", {"\"conc\": \"1,5\""}},
        {R"({"calculator":"co2","opening_height":"abc"})", {"\"opening_height\": \"abc\""}},
        {R"({"calculator":"co2","area":"1\u0000"})", {"\"area\": \"1\\u0000\""}},
        // A control or a direction mark of the line's never reaches the message raw.
        {"{\"calculator\":\"clean-agent\",\"agent\":\"x\u009b2J\u202e\"}",
         {"unknown agent \"x\\xc2\\x9b2J\\xe2\\x80\\xae\""}},
        {"{\"calculator\":\"co2\",\"w\u2067idth\":\"1\"}", {"unknown key \"w\\xe2\\x81\\xa7idth\""}},
        {R"({"calculator":"clean-agent","agent":"Halon"})",
         {"unknown agent \"Halon\"", "\"HFC-227ea (FM-200)\"", "\"FK-5-1-12 (Novec 1230)\"",
          "\"HFC-125\""}},
        {R"({"calculator":"clean-agent","class":"Class D"})",
         {"unknown fire class \"Class D\"", "\"Class A\", \"Class B\", \"Class C\""}},
        {R"({"calculator":"co2","hazard":"Deep Seated"})",
         {"unknown hazard \"Deep Seated\"", "\"Surface Fire\"", "\"Record Storage (Bulk Paper)\"",
          "\"Fur Storage / Dust Collectors\"", "\"Electrical (Gen) > 56.6m\u00B3\""}},
        {R"({"calculator":"co2","hazard":"\ud83d\ude00"})",
         {"unknown hazard \"\xF0\x9F\x98\x80\""}},
        {R"({"calculator":"co2","hazard":"\ud83d"})", {"high surrogate"}},
        {std::string(R"({"calculator":"co2","length":"1)") + '\0' + "\"}", {"control character"}},
        {"{\"calculator\":\"co2\",\"length\":\"\xB3\"}", {"invalid UTF-8"}},
    };
    // Each bad line between two good ones, so that line numbers and recovery both show.
    const std::string good = R"({"calculator":"co2","length":"2","width":"2","height":"2"})";
    std::string input;
    for (const auto& c : cases) input += good + "\n" + c.line + "\n";
    input += good + "\n";
    const auto answers = run_batch_text(input);
    // With n cases the input has n bad lines and n + 1 good ones, hence 2n + 1 answers.
    ASSERT_EQ(answers.size(), 2 * cases.size() + 1);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].line);
        const std::size_t line_number = 2 * i + 2;
        const auto& answer = answers[line_number - 1];
        EXPECT_EQ(answer["ok"], false);
        EXPECT_EQ(answer["line"], line_number);
        const std::string message = answer["message"];
        EXPECT_EQ(message.rfind("line " + std::to_string(line_number) + ": ", 0), 0u) << message;
        for (const auto& fragment : cases[i].fragments)
            EXPECT_NE(message.find(fragment), std::string::npos) << message << " / " << fragment;
        EXPECT_EQ(answers[line_number - 2]["ok"], true);
    }
    // The loop looks only at the good line before each bad one, so the line after the last bad one
    // is checked here.
    EXPECT_EQ(answers.back()["ok"], true);
}

// A quoted text never carries DEL or a line or paragraph separator raw into the
// answer: one raw U+2028 would split the line for a JavaScript reader.
TEST(Batch, MessagesEscapeInvisibleAndLineBreakingCharacters) {
    // The literal is cut after \x7F because a hex escape swallows every hex digit that follows,
    // and the letter b is one. Both input lines carry the same hazard, first with raw characters
    // and then with JSON escapes, so they must lead to the same message.
    const std::string input =
        "{\"calculator\":\"co2\",\"hazard\":\"a\x7F"
        "b\u2028"
        "c\u2029"
        "d\"}\n"
        R"({"calculator":"co2","hazard":"a\u007fb\u2028c\u2029d"})";
    const auto run = run_tool({"batch"}, input);
    const auto lines = split_lines(run.out);
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& line : lines) {
        // Escaped once by the message's quote, and its backslash again by the answer.
        EXPECT_NE(line.find(R"(unknown hazard \"a\\u007fb\\u2028c\\u2029d\")"), std::string::npos)
            << line;
        EXPECT_EQ(line.find('\x7F'), std::string::npos);
        EXPECT_EQ(line.find("\u2028"), std::string::npos);
        EXPECT_EQ(line.find("\u2029"), std::string::npos);
    }
    // The command line's messages quote the same way.
    const auto refused = run_tool({"co2", "--hazard", "a\x7F\u2028"});
    // Standard error carries the message itself and not JSON, so each escape shows one backslash
    // where the answers above show two.
    EXPECT_NE(refused.err.find(R"(unknown hazard "a\u007f\u2028")"), std::string::npos)
        << refused.err;
}

TEST(Batch, EscapedTextsAreTheSameAsPlainOnes) {
    const auto answers = run_batch_text(
        R"({"calculator":"clean-agent","length":"1\u0030","width":"\u0038","height":"\/3"})"
        "\n"
        R"({"calculator":"clean-agent","length":"10","width":"8","height":"3"})"
        "\n"
        R"({"calculator":"co2","hazard":"Electrical (Gen) \u003c 56.6m\u00B3","length":"5","width":"4","height":"3"})"
        "\n"
        "{\"calculator\":\"co2\",\"hazard\":\"Electrical (Gen) < 56.6m\u00B3\",\"length\":\"5\","
        "\"width\":\"4\",\"height\":\"3\"}\r\n");
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[0]["ok"], false) << "\"/3\" is no number";
    // The message quotes the decoded text, without the backslash that the input had.
    EXPECT_EQ(answers[0]["message"].get<std::string>().rfind("line 1: \"height\": \"/3\"", 0), 0u);
    EXPECT_EQ(answers[1]["ok"], true);
    // Answers from different lines can be equal because a good answer carries no line number.
    EXPECT_EQ(answers[2], answers[3]);
    EXPECT_EQ(answers[2]["ok"], true);

    const auto same = run_batch_text(
        R"({"calculator":"clean-agent","length":"1\u0030","width":"\u0038","height":"3"})");
    // With the slash gone, the escaped room is accepted and must equal the plain one from the
    // first run.
    EXPECT_EQ(same[0], answers[1]);
}

TEST(Batch, SummariesAreEscapedJsonWithUtf8Units) {
    const auto run =
        run_tool({"batch"}, R"({"calculator":"co2","length":"10","width":"8","height":"3"})");
    // The volume is 10 x 8 x 3 = 240. The unit is expected as raw UTF-8, while the line break
    // after it is a backslash and an n, as JSON writes it inside a string.
    EXPECT_NE(run.out.find("Volume              : 240.00 m\u00B3\\nDesign"), std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.back(), '\n');
    // The first line feed is also the last byte: one answer is one line, even though the input
    // line had no line feed of its own.
    EXPECT_EQ(run.out.find('\n'), run.out.size() - 1);
}

TEST(Batch, LinesBeyondTheCapAreRefusedWithoutStoppingTheRun) {
    const std::string good = R"({"calculator":"co2","length":"2","width":"2","height":"2"})";
    // A gigantic value, and a gigantic run of white space which would be valid JSON.
    const std::string huge_value =
        R"({"calculator":"co2","length":")" + std::string(kDefaultMaxLine, '1') + "\"}";
    // The object alone would be accepted; the spaces behind it push the line over the cap by the
    // length of the object.
    const std::string huge_blank = good + std::string(kDefaultMaxLine, ' ');
    // The last line is three times the cap and has no line feed, so the input ends while an
    // overlong line is being passed over. It must still get exactly one answer.
    const auto answers = run_batch_text(good + "\n" + huge_value + "\n" + good + "\n" + huge_blank +
                                        "\n" + std::string(3 * kDefaultMaxLine, 'x'));
    ASSERT_EQ(answers.size(), 5u);
    for (std::size_t line : {2u, 4u, 5u}) {
        EXPECT_EQ(answers[line - 1],
                  (nlohmann::json{{"ok", false},
                                  {"line", line},
                                  {"message", "line " + std::to_string(line) + ": longer than " +
                                                  std::to_string(kDefaultMaxLine) + " bytes"}}));
    }
    // The good line behind an overlong one gets the same answer as the first, so nothing of the
    // refused line has leaked into it.
    EXPECT_EQ(answers[0], answers[2]);
    EXPECT_EQ(answers[2]["ok"], true);

    // A line of exactly the cap is still read.
    const std::string at_cap = good + std::string(kDefaultMaxLine - good.size(), ' ');
    EXPECT_EQ(run_batch_text(at_cap)[0], answers[0]);
}

TEST(Batch, RawNulBytesAreRefusedLikeAnyControlByte) {
    const std::string good = R"({"calculator":"co2","length":"2","width":"2","height":"2"})";
    // The lengths are given because a string built from a plain literal ends at the first NUL.
    // This makes three lines: three NULs, a good object with a NUL behind it, and a good object.
    const std::string input = std::string("\0\0\0\n", 4) + good + std::string("\0\n", 2) + good;
    const auto answers = run_batch_text(input);
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0]["line"], 1);
    EXPECT_NE(answers[0]["message"].get<std::string>().find("invalid JSON at byte 1"),
              std::string::npos);
    // Here the object is already complete when the NUL is met, so the complaint is about what
    // follows it.
    EXPECT_NE(answers[1]["message"].get<std::string>().find("text after the object"),
              std::string::npos);
    EXPECT_EQ(answers[2]["ok"], true);
}

TEST(Batch, ReadsAFileOrStandardInputAlike) {
    const std::string input =
        R"j({"calculator":"co2","length":"3","width":"3","height":"5","hazard":"Record Storage (Bulk Paper)"})j"
        "\n{}\n";
    const std::filesystem::path path = "batch_input.jsonl";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the tool opens it. Binary mode keeps "\n" from being written as "\r\n" on Windows.
    std::ofstream(path, std::ios::binary) << input;
    const auto from_file = run_tool({"batch", path.string()});
    const auto from_stdin = run_tool({"batch", "-"}, input);
    const auto implicit_stdin = run_tool({"batch"}, input);
    std::filesystem::remove(path);
    EXPECT_EQ(from_file.code, 0);
    EXPECT_EQ(from_file.out, from_stdin.out);
    EXPECT_EQ(from_stdin.out, implicit_stdin.out);
    // Equal outputs alone would also be found if all three runs printed nothing; this shows that
    // the room was calculated.
    EXPECT_NE(from_file.out.find("Cylinder Size     : 2 x 45 kg"), std::string::npos);
    // Empty input has no lines at all, so there is no answer, not even the one for a blank line.
    EXPECT_EQ(run_tool({"batch"}, "").out, "");
}

TEST(Batch, AFileThatCannotBeOpenedExitsOne) {
    // The second path exists but is a directory; it must be refused with the same message as a
    // missing file.
    for (const std::string path : {"no/such/file.jsonl", "."}) {
        SCOPED_TRACE(path);
        const auto run = run_tool({"batch", path});
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("cannot open \"" + path + "\""), std::string::npos) << run.err;
    }
}

// A stream whose reading fails part way, as a disk error would.
class FailingBuffer : public std::streambuf {
  public:
    // The read area points straight into first_, so these characters are handed out without a call
    // to underflow. The pointers are taken from the member and not from the parameter, whose
    // contents have been moved away.
    explicit FailingBuffer(std::string first) : first_(std::move(first)) {
        setg(first_.data(), first_.data(), first_.data() + first_.size());
    }

  protected:
    // Called once the first characters are used up. The read functions of std::istream catch the
    // exception and set badbit, which is how a failing device differs from an ordinary end of
    // input.
    int_type underflow() override { throw std::runtime_error("device error"); }

  private:
    // Owns the characters that the read area points to, so it must not change while the buffer is
    // in use.
    std::string first_;
};

TEST(Batch, AReadErrorStopsTheRunWithExitOneAfterTheLinesRead) {
    // One complete line and the beginning of a second, after which reading fails.
    FailingBuffer buffer(R"({"calculator":"co2","length":"2","width":"2","height":"2"})"
                         "\n{\"calc");
    std::istream in(&buffer);
    std::ostringstream out, err;
    // run_batch is called directly because run_tool builds its own input stream from a string and
    // could not pass on a failing one.
    EXPECT_EQ(run_batch(in, out, err), 1);
    // The unfinished second line gets no answer, as its end was never read.
    EXPECT_EQ(split_lines(out.str()).size(), 1u);
    EXPECT_NE(err.str().find("read error after line 1"), std::string::npos) << err.str();
}

// The split into lines must not depend on where the reads happen to cut the stream.
TEST(LineReader, FindsTheSameLinesWhateverTheChunkSize) {
    const std::string input = "a\n\nbb\r\nccc\n" + std::string(40, 'd') + "\neeee";
    // The first empty entry is the real blank line; the second stands for the 40 letters, which
    // exceed the cap of 16 given to the reader. The carriage return stays part of its line, and
    // the last line counts without a line feed.
    const std::vector<std::string> expected = {"a", "", "bb\r", "ccc", "", "eeee"};
    // The input is 56 bytes long, so the chunks run from 1, where every read brings a single byte,
    // to 57, where one read could take in everything.
    for (std::size_t chunk = 1; chunk <= input.size() + 1; ++chunk) {
        SCOPED_TRACE(chunk);
        std::istringstream in(input);
        LineReader reader(in, 16, chunk);
        std::vector<std::string> lines;
        std::string_view line;
        LineReader::Status status;
        while ((status = reader.next(line)) != LineReader::Status::end) {
            // An EXPECT would let the loop carry on after a read error; this leaves the test at
            // once.
            ASSERT_NE(status, LineReader::Status::read_error);
            // The text is copied into a string before the next call, so the final comparison does
            // not depend on how long the view stays valid.
            lines.emplace_back(status == LineReader::Status::too_long ? "" : line);
            if (status == LineReader::Status::too_long) {
                // Since a blank and an overlong line are both stored as an empty text, this makes
                // sure that the overlong one is the fifth line and not the second.
                EXPECT_EQ(lines.size(), 5u);
            }
        }
        EXPECT_EQ(lines, expected);
    }
}

}  // namespace
}  // namespace brisane::cli::testing
