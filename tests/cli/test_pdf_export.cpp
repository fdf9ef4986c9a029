// brisane-calc --pdf: the report read back with poppler-utils, the refusals, and the
// logo lookup of the real program in an installed and a bare layout.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/cli_run.hpp"
#include "tests/report/pdf_probe.hpp"
#include "tests/support/build_paths.hpp"

// Runs the calculator's command line with PDF options and checks exit code, printed text, the
// files left behind and the report read back from disk. Most tests extend a fixed room with
// options through with(), call run_tool, and compare the outcome with a table of cases. Tests that
// write into a folder build their own scratch folder, so leftovers of one case cannot affect the
// next. The logo test instead copies the executable into a folder layout and spawns it with
// run_in, because the result depends on where the program and its working folder are.
extern char** environ;

namespace brisane::cli::testing {
namespace {

namespace fs = std::filesystem;
using brisane::testing::Line;
using brisane::testing::ScratchFolder;
using Args = std::vector<std::string>;

// The subcommand comes first, so options added by with() land behind it and belong to that
// subcommand.
const Args kCleanAgentRoom = {"clean-agent", "--length", "10", "--width", "8", "--height", "3"};
// The hazard name carries a less-than sign and a non-ASCII superscript three, so runs with this
// room also take such text through the report.
const Args kCo2Room = {"co2",      "--hazard", "Electrical (Gen) < 56.6m\u00B3",
                       "--length", "5",        "--width",
                       "4",        "--height", "3",
                       "--area",   "0.2",      "--opening-height",
                       "2.5"};

// Takes the first list by value, so the shared room constants stay unchanged and calls can be
// nested.
Args with(Args args, const Args& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

void write_text(const fs::path& path, const std::string& text) {
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before a following run looks at it. An existing file is truncated first.
    std::ofstream(path, std::ios::binary) << text;
}

// Blanks as pdftotext leaves them: runs joined to one, none at the ends.
std::string collapsed(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c != ' ') {
            // Characters other than a blank, tabs and newlines included, are copied as they are.
            out += c;
        } else if (!out.empty() && out.back() != ' ') {
            // Reached only when something is already there and does not end in a blank: "  System
            // Type " becomes "System Type " here, and the last blank goes below.
            out += ' ';
        }
    }
    // The loop never adds two blanks in a row, so removing one is enough.
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Callers read nullptr as "no such line", both to require a text and to rule one out.
const Line* line_with(const std::vector<Line>& lines, const std::string& text) {
    return brisane::testing::find_line(lines, 1, text);
}

std::string minute_now() {
    // Minutes are the finest unit kept, so a caller that compares this with a printed time must
    // allow for the minute turning over during a run.
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

// Each summary line with a colon is one table row: its label and value side by side,
// in the summary's order; the line of dashes is not printed.
void expect_table_of(const std::vector<Line>& lines, const std::string& summary) {
    // Stays empty until the first row is found, as that row has nothing above it to be compared
    // with.
    std::optional<double> previous_baseline;
    int rows = 0;
    for (const std::string& summary_line : split_lines(summary)) {
        // The first colon splits the row, so a value may hold further colons.
        const auto colon = summary_line.find(':');
        if (colon == std::string::npos) {
            EXPECT_EQ(line_with(lines, summary_line), nullptr) << summary_line;
            continue;
        }
        ++rows;
        SCOPED_TRACE(summary_line);
        // The summary pads its columns with blanks, so both halves are collapsed before they are
        // looked up among the report's lines.
        const Line* label = line_with(lines, collapsed(summary_line.substr(0, colon)));
        const Line* value = line_with(lines, collapsed(summary_line.substr(colon + 1)));
        // A fatal failure returns from this helper only; the calling test carries on with its
        // remaining checks.
        ASSERT_NE(label, nullptr);
        ASSERT_NE(value, nullptr);
        // Label and value are separate pieces of text, so being in one row means nearly equal
        // baselines, with the label ending left of where the value starts.
        EXPECT_NEAR(label->baseline, value->baseline, 0.5);
        EXPECT_LT(label->x_max, value->x_min);
        if (previous_baseline) {
            // Baselines are measured upwards from the bottom of the page, so a row further down
            // has the smaller number.
            EXPECT_LT(label->baseline, *previous_baseline);
        }
        previous_baseline = label->baseline;
    }
    // Without this count a summary that lost rows, or had none, would pass the loop unnoticed.
    EXPECT_EQ(rows, 9);
}

TEST(PdfExport, ReportHoldsTheHeaderTheTagAndEveryRowOfTheSummary) {
    struct Case {
        const char* name;
        Args room;
        // Added after --pdf and its file name; project_line and tag_line are what these options
        // must produce in the report.
        Args report_options;
        std::string system_type;
        std::string project_line;
        std::optional<std::string> tag_line;  // nullopt: no space tag line at all
    };
    const std::vector<Case> cases = {
        {"clean agent with project and tag",
         kCleanAgentRoom,
         {"--project", "Tower <A> & Co", "--space-tag", "Server Room 1"},
         "Clean Agent",
         "Project: Tower <A> & Co",
         "Space Tag : Server Room 1"},
        {"co2 without project or tag", kCo2Room, {}, "CO2", "Project: General Project", {}},
        {"co2 with json output",
         kCo2Room,
         {"--json", "--space-tag=B2 <Archive>", "--project=Depot"},
         "CO2",
         "Project: Depot",
         "Space Tag : B2 <Archive>"},
        {"values that look like options",
         kCleanAgentRoom,
         {"--project", "-h", "--space-tag", "--help"},
         "Clean Agent",
         "Project: -h",
         "Space Tag : --help"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder("cli_pdf_report");
        const fs::path pdf = folder.path() / "report.pdf";
        // Decides which printed output the run with --pdf is compared with: JSON against JSON,
        // text against text.
        const bool json = std::find(c.report_options.begin(), c.report_options.end(), "--json") !=
                          c.report_options.end();
        const auto plain = run_tool(json ? with(c.room, {"--json"}) : c.room);
        // The text summary is needed even in the JSON case, because the report's table is checked
        // against its rows.
        const auto summary = run_tool(c.room);
        ASSERT_EQ(summary.code, 0) << summary.err;

        // The report is stamped somewhere between these two readings. If the run starts at 10:59
        // and ends at 11:00, either minute is accepted.
        const std::string before = minute_now();
        const auto run = run_tool(with(with(c.room, {"--pdf", pdf.string()}), c.report_options));
        const std::string after = minute_now();
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, plain.out) << "the printed result is the same as without --pdf";

        const auto lines = brisane::testing::lines_of(pdf);
        // The summary, inputs, basis, checks and limitations fill the first page; where a room
        // raises many checks (worked example 2 raises five) the document block follows on a
        // second.
        EXPECT_LE(brisane::testing::page_count(pdf), 2);
        EXPECT_NE(line_with(lines, c.system_type + " Calculations"), nullptr);
        EXPECT_NE(line_with(lines, c.system_type + " Calculations:"), nullptr);
        // Names with angle brackets and an ampersand must come back literally, not be taken as
        // markup or escaped.
        EXPECT_NE(line_with(lines, c.project_line), nullptr);
        const bool date_now = line_with(lines, "Date: " + before) != nullptr ||
                              line_with(lines, "Date: " + after) != nullptr;
        EXPECT_TRUE(date_now) << "neither " << before << " nor " << after;
        if (c.tag_line) {
            EXPECT_NE(line_with(lines, *c.tag_line), nullptr);
        } else {
            // Looks inside the text of the lines rather than for one full line, so a tag label
            // with an empty value would be caught too.
            for (const Line& line : lines)
                EXPECT_EQ(line.text.find("Space Tag"), std::string::npos);
        }
        // The summary, without the blank line and the design checks that follow it.
        const std::size_t checks_start = summary.out.find("\n\nDesign checks:\n");
        // Must hold before the cut: with npos, substr would return the whole output and the design
        // checks would be taken for table rows.
        ASSERT_NE(checks_start, std::string::npos);
        const std::string summary_text = summary.out.substr(0, checks_start);
        expect_table_of(lines, summary_text);
        // The checks printed after the table are those the command printed.
        EXPECT_NE(line_with(lines, "Design checks"), nullptr);
    }
}

TEST(PdfExport, TargetsThatCannotBeWrittenFailAndLeaveWhatWasThere) {
    struct Case {
        // A plain function pointer is enough, since the lambdas capture nothing and get the folder
        // as their argument.
        const char* name;
        // Makes the scene in the folder and returns the target.
        fs::path (*prepare)(const fs::path& folder);
    };
    const std::vector<Case> cases = {
        {"path under a regular file",
         [](const fs::path& folder) {
             write_text(folder / "notes.txt", "keep me");
             // A regular file stands where a folder is needed, so no file can be created at this
             // path.
             return folder / "notes.txt" / "report.pdf";
         }},
        {"a directory",
         [](const fs::path& folder) {
             fs::create_directory(folder / "reports");
             write_text(folder / "reports" / "old.pdf", "keep me");
             return folder / "reports";
         }},
        {"a named pipe, which must not be opened",
         [](const fs::path& folder) {
             ::mkfifo((folder / "pipe.pdf").c_str(), 0644);
             // Opening a pipe for writing normally blocks until a reader appears, so a program
             // that tried it would hang the test instead of failing.
             return folder / "pipe.pdf";
         }},
        {"a link to a device",
         [](const fs::path& folder) {
             // Writing through this link would succeed and yet leave no report, so success here
             // would mislead the user.
             fs::create_symlink("/dev/null", folder / "null.pdf");
             return folder / "null.pdf";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder("cli_pdf_fail");
        const fs::path target = c.prepare(folder.path());
        // Taken after the scene is made, so any difference later comes from the run itself.
        const auto entries_before = folder.entries();

        const auto run = run_tool(with(kCleanAgentRoom, {"--pdf", target.string()}));
        // Exit code 1 stands for a run that failed; refused options give 2 in the tests further
        // down.
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.out, "");
        // rfind with position 0 can only match at the start, which makes it a prefix test.
        EXPECT_EQ(run.err.rfind("Failed to export PDF: ", 0), 0u) << run.err;
        // Longer than the prefix plus its newline, so some reason must follow the colon.
        EXPECT_GT(run.err.size(), std::string("Failed to export PDF: \n").size()) << run.err;
        // The first newline is also the last character. An empty message would satisfy this as
        // well, because size() - 1 wraps to npos, so the length check before it has to stay.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line";

        EXPECT_EQ(folder.entries(), entries_before) << "no temporary file is left behind";
        for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
            // Skips the pipe and the link to the device; reading the pipe here would block.
            if (entry.is_regular_file()) {
                EXPECT_EQ(brisane::testing::read_bytes(entry.path()), "keep me") << entry.path();
            }
        }
    }
}

// What is there is named as it is: a folder is "a folder", never "Not a directory".
TEST(PdfExport, TheMessageGivesTheTrueReason) {
    ScratchFolder folder("cli_pdf_reason");
    fs::create_directory(folder.path() / "adir");
    ::mkfifo((folder.path() / "pipe").c_str(), 0644);
    write_text(folder.path() / "locked.pdf", "keep me");
    ::chmod((folder.path() / "locked.pdf").c_str(), 0444);
    // The folder is tried with and without a trailing slash, since the system can report the two
    // spellings differently.
    const std::pair<std::string, std::string> cases[] = {
        {"adir/", "it is a folder, not a regular file"},
        {"adir", "it is a folder, not a regular file"},
        {"pipe", "it is a named pipe, not a regular file"},
        {"locked.pdf", "it is read-only"},
    };
    for (const auto& [name, reason] : cases) {
        SCOPED_TRACE(name);
        // The message quotes the target, so the same string serves as argument and as expected
        // text, trailing slash included.
        const std::string target = folder.path().string() + "/" + name;
        const auto run = run_tool(with(kCleanAgentRoom, {"--pdf", target}));
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.err,
                  "Failed to export PDF: cannot write \"" + target + "\": " + reason + "\n");
    }
    // Four failed runs share this folder, and the list shows that none added a file or removed
    // one.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"adir", "locked.pdf", "pipe"}));
    EXPECT_EQ(brisane::testing::read_bytes(folder.path() / "locked.pdf"), "keep me");
}

// Every valid name works, up to the system's limit of 255 bytes, and a link is followed.
TEST(PdfExport, LongNamesAndLinksAreWritten) {
    ScratchFolder folder("cli_pdf_names");
    for (const std::size_t length : {234u, 250u, 255u}) {
        SCOPED_TRACE(length);
        // The four bytes of ".pdf" are counted in: for 255 the name is 251 letters plus the
        // ending. At that length a temporary name formed by adding to the target's name would
        // exceed the limit.
        const fs::path target = folder.path() / (std::string(length - 4, 'r') + ".pdf");
        // With old content in place, the header check below proves that the file was replaced and
        // not just left there.
        write_text(target, "old report");
        const auto run = run_tool(with(kCleanAgentRoom, {"--pdf", target.string()}));
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(brisane::testing::read_bytes(target).rfind("%PDF-", 0), 0u);
        // With the report gone the folder must be empty, so anything still listed was left by the
        // run.
        fs::remove(target);
        EXPECT_TRUE(folder.entries().empty()) << "no temporary file is left behind";
    }
    write_text(folder.path() / "real.pdf", "old report");
    // The link's target is relative and resolves against the link's own folder, not the working
    // folder.
    fs::create_symlink("real.pdf", folder.path() / "link.pdf");
    const auto run =
        run_tool(with(kCleanAgentRoom, {"--pdf", (folder.path() / "link.pdf").string()}));
    EXPECT_EQ(run.code, 0) << run.err;
    // Renaming a finished file over the link would turn it into a regular file and leave real.pdf
    // with its old text; this and the next check rule that out.
    EXPECT_TRUE(fs::is_symlink(folder.path() / "link.pdf"));
    EXPECT_EQ(brisane::testing::read_bytes(folder.path() / "real.pdf").rfind("%PDF-", 0), 0u);
}

TEST(PdfExport, FailedCalculationWritesNoReport) {
    // The two rooms fail with different messages: an empty height, and a length of 1e999999, far
    // beyond the largest double of about 1.8e308.
    const std::vector<std::pair<Args, std::string>> cases = {
        {{"clean-agent", "--length", "10", "--width", "8", "--height", ""}, "Invalid Inputs: "},
        {{"co2", "--length", "1e999999", "--width", "1", "--height", "1"}, "Check Inputs: "},
    };
    for (const auto& [room, message] : cases) {
        SCOPED_TRACE(message);
        ScratchFolder folder("cli_pdf_calc_fail");
        const fs::path fresh = folder.path() / "fresh.pdf";
        const fs::path existing = folder.path() / "existing.pdf";
        write_text(existing, "keep me");
        // One target does not exist yet and the other holds text, so a failed calculation may
        // neither create a report nor touch an old one.
        for (const fs::path& target : {fresh, existing}) {
            const auto run = run_tool(with(room, {"--pdf", target.string(), "--project", "P"}));
            EXPECT_EQ(run.code, 1);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err.rfind(message, 0), 0u) << run.err;
        }
        EXPECT_FALSE(fs::exists(fresh));
        EXPECT_EQ(brisane::testing::read_bytes(existing), "keep me");
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{"existing.pdf"}));
    }
}

TEST(PdfExport, ReportOptionsWithoutAReportAreRefused) {
    // An option given with an empty value still counts as given, so --project "" without --pdf is
    // refused like any other name.
    const std::vector<std::pair<Args, std::string>> cases = {
        {{"--project", "Tower"}, "brisane-calc: clean-agent: --project needs --pdf\n"},
        {{"--space-tag=B2"}, "brisane-calc: clean-agent: --space-tag needs --pdf\n"},
        {{"--json", "--project", ""}, "brisane-calc: clean-agent: --project needs --pdf\n"},
        {{"--pdf="}, "brisane-calc: clean-agent: option --pdf needs a file name\n"},
        {{"--pdf"}, "brisane-calc: clean-agent: option --pdf needs a value\n"},
        {{"--pdf", "a.pdf", "--project", "A", "--project", "B"},
         "brisane-calc: clean-agent: option --project given twice\n"},
        {{"--project-no", "P-1"}, "brisane-calc: clean-agent: --project-no needs --pdf\n"},
        {{"--document-no=D"}, "brisane-calc: clean-agent: --document-no needs --pdf\n"},
        {{"--revision", "A"}, "brisane-calc: clean-agent: --revision needs --pdf\n"},
        {{"--prepared-by", ""}, "brisane-calc: clean-agent: --prepared-by needs --pdf\n"},
        {{"--json", "--checked-by", "x"}, "brisane-calc: clean-agent: --checked-by needs --pdf\n"},
        {{"--approved-by", "y"}, "brisane-calc: clean-agent: --approved-by needs --pdf\n"},
        {{"--pdf", "a.pdf", "--revision", "A", "--revision", "B"},
         "brisane-calc: clean-agent: option --revision given twice\n"},
    };
    for (const auto& [options, message] : cases) {
        SCOPED_TRACE(message);
        const auto run = run_tool(with(kCleanAgentRoom, options));
        // Code 2 marks a command line that was refused, as opposed to 1 for a calculation or
        // export that failed.
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(run.out, "");
        // Compares the start only, so further text may follow the message. If the output is
        // shorter, substr returns what there is and the comparison fails.
        EXPECT_EQ(run.err.substr(0, message.size()), message);
        // Some cases name a.pdf and are refused for a repeated option, so the file must not appear
        // in the working folder.
        EXPECT_FALSE(fs::exists("a.pdf"));
    }
}

// The document block of a single-room report: each option's text beside its label, what is
// not given left as a line to sign.
TEST(PdfExport, TheDocumentOptionsFillTheDocumentBlock) {
    const fs::path pdf =
        fs::temp_directory_path() / ("document_" + std::to_string(::getpid()) + ".pdf");
    const auto run = run_tool(
        with(kCo2Room,
             {"--pdf", pdf.string(), "--project-no", "P-17", "--document-no=CALC-004", "--revision",
              "B <draft>", "--prepared-by", "J. M\u00FCller", "--approved-by", "A. Reviewer"}));
    ASSERT_EQ(run.code, 0) << run.err;
    // The -layout switch keeps text that stands side by side in one output line, so a row of the
    // block can be compared as a whole; the final dash sends the text to standard output.
    const std::string text =
        brisane::testing::run("pdftotext -layout " + brisane::testing::shell_quote(pdf) + " -");
    // The text is already in memory, so the file can go before the checks, whatever their result.
    fs::remove(pdf);
    std::vector<std::string> block;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::string row = collapsed(line);
        // Picks rows by their first label. Comparing the collected list as a whole then also
        // catches a missing, repeated or misplaced row.
        if (row.rfind("Project No.", 0) == 0 || row.rfind("Revision", 0) == 0 ||
            row.rfind("Prepared by", 0) == 0 || row.rfind("Approved by", 0) == 0)
            block.push_back(row);
    }
    // No --checked-by was passed, so "Checked by" ends its row with nothing after it, and so does
    // "Date".
    EXPECT_EQ(block, (std::vector<std::string>{
                         "Project No. P-17 Document No. CALC-004", "Revision B <draft> Date",
                         "Prepared by J. M\u00FCller Checked by",
                         "Approved by A. Reviewer Calculated with Brisane Design Tool 1.0.1"}));
}

TEST(PdfExport, HelpNamesTheReportOptions) {
    // Both subcommands take the report options, so each help text has to explain them.
    for (const char* command : {"clean-agent", "co2"}) {
        SCOPED_TRACE(command);
        const auto run = run_tool({command, "--help"});
        EXPECT_EQ(run.code, 0);
        for (const char* word :
             {"--pdf FILE", "--project NAME", "--space-tag TAG", "needs --pdf", "General Project",
              "--project-no TEXT", "--document-no TEXT", "--revision TEXT", "--prepared-by TEXT",
              "--checked-by TEXT", "--approved-by TEXT"})
            EXPECT_NE(run.out.find(word), std::string::npos) << word;
    }
    EXPECT_NE(run_tool({"--help"}).out.find("--pdf FILE"), std::string::npos);
}

// ---------------------------------------------------------------------------
// The real program, copied into a layout of its own, finds its logo like the window.

// Runs `program` in `folder` with standard output and error sent to files there.
int run_in(const fs::path& program, const fs::path& folder, const Args& args) {
    // Owns the argument strings that argv points into, so it has to outlive the spawn call.
    std::vector<std::string> argv_text = {program.string()};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // Pointers are taken once the list is complete; adding strings later could move them and leave
    // the pointers dangling.
    for (auto& arg : argv_text) argv.push_back(arg.data());
    // posix_spawn finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    const std::string out = (folder / "stdout.txt").string(),
                      err = (folder / "stderr.txt").string();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Changes the folder in the child only, so the test process keeps its own. File actions run in
    // the order they are added, so this precedes the two redirections.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    // Takes the program's path as given, without a search through PATH, and returns an error
    // number instead of setting errno.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0) << program;
    int status = 0;
    // Skipped when nothing was started: pid would still be 0, and waitpid would then wait for any
    // child of the process group.
    if (spawned == 0) ::waitpid(pid, &status, 0);
    // A child that was ended by a signal has no exit code and is reported as -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PdfExport, LogoComesFromTheSupportFolderBesideTheProgramElseTheWorkingFolder) {
    struct Case {
        const char* name;
        bool support_folder;
        bool support_logo;
        bool working_logo;
        // Empty means that the report must hold no image at all.
        std::optional<std::pair<int, int>> logo_size;  // width and height of the drawn image
        bool support_logo_is_a_pipe = false;           // must be left out, never waited on
    };
    // Logos of different sizes tell which file was used.
    const std::vector<Case> cases = {
        {"installed layout", true, true, true, std::pair{40, 20}},
        {"support folder without a logo", true, false, true, {}},
        {"no support folder", false, false, true, std::pair{30, 30}},
        {"no logo anywhere", false, false, false, {}},
        {"a named pipe in the support folder's logo", true, false, true, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch("cli_pdf_logo");
        // Program and working folder are kept apart, so a logo beside one cannot be mistaken for a
        // logo beside the other.
        const fs::path install = scratch.path() / "install", work = scratch.path() / "work";
        fs::create_directories(install);
        fs::create_directories(work);
        const fs::path program = install / "brisane-calc";
        // A copy is run because the lookup starts beside the program, and there the test can
        // arrange the folder freely.
        fs::copy_file(brisane::testing::path_from_environment("BRISANE_CALC_EXE"), program);
        // Has to come before the logo or the pipe is put into it.
        if (c.support_folder) fs::create_directory(install / "_internal");
        if (c.support_logo)
            brisane::testing::write_rgba_png(install / "_internal" / "logo.png", 40, 20);
        if (c.working_logo) brisane::testing::write_rgba_png(work / "logo.png", 30, 30);
        if (c.support_logo_is_a_pipe) {
            ASSERT_EQ(::mkfifo((install / "_internal" / "logo.png").c_str(), 0644), 0);
        }

        // The relative name lands in the work folder, since run_in starts the program there. A
        // program waiting on the pipe would never return from this call.
        ASSERT_EQ(run_in(program, work, with(kCo2Room, {"--pdf", "report.pdf"})), 0)
            << brisane::testing::read_bytes(work / "stderr.txt");
        EXPECT_EQ(brisane::testing::read_bytes(work / "stdout.txt").rfind("System ", 0), 0u);

        const auto images = brisane::testing::images_of(work / "report.pdf");
        if (c.logo_size) {
            const auto pages =
                static_cast<std::size_t>(brisane::testing::page_count(work / "report.pdf"));
            // The logos have an alpha channel, which a PDF stores as a separate soft mask, so a
            // logo counts twice per page: a report of two pages lists four images.
            ASSERT_EQ(images.size(), 2u * pages) << "the image and its soft mask on each page";
            EXPECT_EQ(images[0].type, "image");
            // The size identifies the file: 40 by 20 is the support folder's logo, 30 by 30 the
            // working folder's.
            EXPECT_EQ(std::pair(images[0].width, images[0].height), *c.logo_size);
        } else {
            EXPECT_TRUE(images.empty());
        }
        // A report without a logo must still be complete, so its text is checked in all cases.
        const auto lines = brisane::testing::lines_of(work / "report.pdf");
        EXPECT_NE(line_with(lines, "CO2 Calculations"), nullptr);
        EXPECT_NE(line_with(lines, "Project: General Project"), nullptr);
    }
}

}  // namespace
}  // namespace brisane::cli::testing
