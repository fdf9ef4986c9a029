// The clean-agent and co2 commands through the library entry point.

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "clean_agent/clean_agent_calc.hpp"
#include "co2/co2_calc.hpp"
#include "core/number.hpp"
#include "tests/cli/cli_run.hpp"
#include "tests/support/worked_examples.hpp"

namespace brisane::cli::testing {
namespace {

using Args = std::vector<std::string>;

// The label holds the superscript three as a universal character name, and the hazard has to match
// exactly. This constant must stay above kWorkedExamples: namespace-scope objects in one file are
// initialized in order of definition, and that table copies this string.
const std::string kElectricalSmall = "Electrical (Gen) < 56.6m\u00B3";

// One command line with the summary it must print. The summary ends without a newline; the test
// that compares it adds the blank line and the heading of the design checks itself.
struct WorkedExample {
    const char* name;
    Args args;
    std::string summary;
};

// Other tests pick rows by position: 0 for plain output, 2 for a JSON record and 3 for the
// electrical warnings. Insert new rows at the end, or those indexes point at the wrong example.
// The last row asks for the "< 56.6" hazard with 5 x 4 x 3 = 60 cubic metres, so label and volume
// disagree on purpose.
const std::vector<WorkedExample> kWorkedExamples = {
    {"clean agent defaults",
     {"clean-agent", "--length", "10", "--width", "8", "--height", "3"},
     brisane::testing::kCleanAgentExampleOne},
    {"clean agent high site",
     {"clean-agent", "--agent", "FK-5-1-12 (Novec 1230)", "--class", "Class B", "--length", "5",
      "--width", "4", "--height", "3", "--temp", "20", "--altitude", "1000", "--safety", "7"},
     brisane::testing::kCleanAgentExampleTwo},
    {"co2 surface fire with an opening",
     {"co2", "--hazard", "Surface Fire", "--length", "10", "--width", "8", "--height", "3",
      "--area", "0.5", "--opening-height", "1.2"},
     brisane::testing::kCo2ExampleOne},
    {"co2 electrical label against the volume",
     {"co2", "--hazard", kElectricalSmall, "--length", "5", "--width", "4", "--height", "3",
      "--area", "0.2", "--opening-height", "2.5"},
     brisane::testing::kCo2ExampleTwo},
};

// The summary byte for byte, then a blank line and the design checks, one line each.
TEST(CalculatorCommands, WorkedExamplesPrintTheSummaryByteForByte) {
    for (const auto& example : kWorkedExamples) {
        SCOPED_TRACE(example.name);
        const auto run = run_tool(example.args);
        EXPECT_EQ(run.code, 0);
        const std::string head = example.summary + "\n\nDesign checks:\n";
        // This has to stop the test on a mismatch. With an output shorter than the head, the
        // substr call below would start past the end and throw.
        ASSERT_EQ(run.out.substr(0, head.size()), head);
        const std::string checks = run.out.substr(head.size());
        // Calling back() on an empty string is undefined, so an empty list of checks ends the test
        // here.
        ASSERT_FALSE(checks.empty());
        // The loop below examines only text that ends in a newline. Requiring one at the very end
        // means no unterminated last line can slip through unexamined.
        EXPECT_EQ(checks.back(), '\n');
        std::size_t start = 0;
        // The condition assigns end before the body reads it. After the last line start equals
        // checks.size(), find returns npos, and the loop ends.
        for (std::size_t end; (end = checks.find('\n', start)) != std::string::npos;
             start = end + 1) {
            const std::string line = checks.substr(start, end - start);
            // rfind with position 0 can match only at the beginning, so it works as a starts-with
            // test. A blank line between the checks would fail here too.
            EXPECT_TRUE(line.rfind("OK: ", 0) == 0 || line.rfind("Note: ", 0) == 0 ||
                        line.rfind("Warning: ", 0) == 0)
                << line;
        }
        EXPECT_EQ(run.err, "");
    }
    // The electrical example's checks, as the core gives them.
    const auto run = run_tool(kWorkedExamples[3].args);
    // The leading newline in the pattern ties the warning to the start of a line. The 60.00 is the
    // room's 5 x 4 x 3, and the 79.80 kg is reported as it was calculated, with the minimum named
    // beside it.
    EXPECT_NE(run.out.find("\nWarning: Base weight 79.80 kg for 60.00 m\u00B3 is below the NFPA 12 "
                           "minimum of 91.00 kg"),
              std::string::npos)
        << run.out;
    EXPECT_NE(
        run.out.find("\nNote: The hazard \u201CElectrical (Gen) < 56.6m\u00B3\u201D names volumes"),
        std::string::npos);
}

// An absent option must behave exactly like the page's untouched field.
TEST(CalculatorCommands, AbsentOptionsTakeThePagesDefaults) {
    // A pair of command lines that must mean the same: the first leaves options out, the second
    // spells out the values they stand for. The trailing underscore is there because explicit is a
    // keyword.
    struct Case {
        const char* name;
        Args implicit;
        Args explicit_;
    };
    // The default concentration is not one fixed number. It is 6.70 for HFC-227ea with Class A,
    // 7.00 when only the class changes to C, and 11.31 for HFC-125 with Class B. A change to those
    // defaults has to be made in these rows as well.
    const std::vector<Case> cases = {
        {"clean agent",
         {"clean-agent", "--length", "7", "--width", "6", "--height", "2.5"},
         {"clean-agent", "--length", "7", "--width", "6", "--height", "2.5", "--agent",
          "HFC-227ea (FM-200)", "--class", "Class A", "--temp", "20", "--altitude", "0", "--conc",
          "6.70", "--safety", "10"}},
        {"concentration follows agent and class",
         {"clean-agent", "--length", "7", "--width", "6", "--height", "2.5", "--agent", "HFC-125",
          "--class", "Class B"},
         {"clean-agent", "--length", "7", "--width", "6", "--height", "2.5", "--agent", "HFC-125",
          "--class", "Class B", "--conc", "11.31"}},
        {"concentration of class C",
         {"clean-agent", "--length", "7", "--width", "6", "--height", "2.5", "--class", "Class C"},
         {"clean-agent", "--length", "7", "--width", "6", "--height", "2.5", "--class", "Class C",
          "--conc", "7.00"}},
        {"co2",
         {"co2", "--length", "7", "--width", "6", "--height", "2.5"},
         {"co2", "--length", "7", "--width", "6", "--height", "2.5", "--hazard", "Surface Fire",
          "--area", "0", "--opening-height", "0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto implicit = run_tool(c.implicit);
        const auto explicit_ = run_tool(c.explicit_);
        EXPECT_EQ(implicit.code, 0);
        EXPECT_EQ(implicit.out, explicit_.out);
    }
    // Equal outputs alone would also result if both runs ignored the concentration, so the figure
    // itself is pinned once. The index refers to the HFC-125 row.
    EXPECT_NE(run_tool(cases[1].implicit).out.find("Design Concentration: 11.31%"),
              std::string::npos);
}

// Both spellings, "--length 4" and "--length=4", must give identical bytes, so a script can use
// either.
TEST(CalculatorCommands, InlineOptionValuesAreTheSameAsSeparateOnes) {
    const auto separate = run_tool({"co2", "--length", "4", "--width", "4", "--height", "3"});
    const auto joined = run_tool({"co2", "--length=4", "--width=4", "--height=3"});
    EXPECT_EQ(joined.code, 0);
    EXPECT_EQ(joined.out, separate.out);
}

// A command and one of its numeric options, used to run the same texts through many fields.
struct FieldOption {
    std::string command;
    std::string flag;
};

// These options share one rule: a number of zero or more. The temperature options are left out
// because they accept negative values, so "-5" would not be refused there.
const std::vector<FieldOption> kFieldOptions = {
    {"clean-agent", "--length"}, {"clean-agent", "--width"},
    {"clean-agent", "--height"}, {"clean-agent", "--altitude"},
    {"clean-agent", "--conc"},   {"clean-agent", "--safety"},
    {"co2", "--length"},         {"co2", "--width"},
    {"co2", "--height"},         {"co2", "--area"},
    {"co2", "--opening-height"},
};

TEST(CalculatorCommands, TextsTheFieldWouldRefuseAreRejectedNamingTheOption) {
    // Each text breaks the number rule in its own way: a sign, a comma, an unfinished exponent, a
    // unit, a foreign digit. The one with the NUL needs its explicit length, since the constructor
    // would otherwise stop at the NUL and leave the valid "1". The long run of nines is refused
    // only for its final "x"; digits alone pass the rule.
    const std::vector<std::string> refused = {"-5",
                                              "abc",
                                              "1,5",
                                              "-0.1",
                                              "-",
                                              "1e",
                                              "5m",
                                              " ",
                                              "\xD9\xA1",  // ARABIC-INDIC DIGIT ONE
                                              std::string("1\0", 2),
                                              std::string(100000, '9') + "x"};
    for (const auto& option : kFieldOptions) {
        for (const auto& text : refused) {
            SCOPED_TRACE(option.command + " " + option.flag + " " + text.substr(0, 20));
            // Only the tested option is given, so for "--area" the three dimensions are missing as
            // well. The message must still name the tested option, which means a bad value is
            // reported before a missing one.
            const auto run = run_tool({option.command, option.flag, text});
            EXPECT_EQ(run.code, 2);
            EXPECT_EQ(run.out, "");
            // The colon matters: a missing dimension is reported as "option --length is required",
            // without a colon, and must not satisfy this check.
            EXPECT_NE(run.err.find("option " + option.flag + ":"), std::string::npos) << run.err;
            // A pasted megabyte is not echoed back whole.
            EXPECT_LT(run.err.size(), 400u);
        }
    }
}

// A room of 4 x 3 x 2.5 m with `flag` set to `text` in place of its default.
Args room_with(const FieldOption& option, const std::string& text) {
    Args args = {option.command};
    for (const auto& [flag, value] : std::vector<std::pair<std::string, std::string>>{
             {"--length", "4"}, {"--width", "3"}, {"--height", "2.5"}}) {
        // The default for the tested dimension is skipped, because an option given twice is a
        // usage error with code 2. With "--width" and "-0" the result is --length 4 --height 2.5
        // --width -0; with "--area" the three dimensions stay and the area is added.
        if (flag == option.flag) continue;
        args.push_back(flag);
        args.push_back(value);
    }
    args.push_back(option.flag);
    args.push_back(text);
    return args;
}

TEST(CalculatorCommands, TextsTheFieldAcceptsReachTheCalculation) {
    // Each passes the field rule; what the calculation makes of it is its own matter,
    // but it must never be refused as a command line error.
    const std::vector<std::string> accepted = {"",   ".",      "-0",       "1e3",      " 7",
                                               "+4", "2.5E-2", "1e999999", "1e-999999"};
    for (const auto& option : kFieldOptions) {
        for (const auto& text : accepted) {
            SCOPED_TRACE(option.command + " " + option.flag + " '" + text + "'");
            const auto run = run_tool(room_with(option, text));
            // Code 2 is kept for command line errors, so either other code proves that the text
            // got past the parser. An empty length, for example, ends in code 1.
            EXPECT_TRUE(run.code == 0 || run.code == 1) << run.err;
            // Standard output is filled exactly when the run succeeds; a failed calculation must
            // leave it empty.
            EXPECT_EQ(run.code == 0, !run.out.empty());
        }
    }
    // Negative zero passes the zero-or-more rule because it compares equal to zero. Its sign
    // survives as far as the printed percentage.
    const auto zero = run_tool(room_with({"clean-agent", "--conc"}, "-0"));
    EXPECT_NE(zero.out.find("Design Concentration: -0.00%"), std::string::npos) << zero.out;
}

TEST(CalculatorCommands, UnknownNamesAreRejectedListingTheValidOnes) {
    struct Case {
        Args args;
        std::string flag;
        std::vector<std::string> names;
    };
    // The near misses show that a name must match whole and in its exact case: "FM-200" is just a
    // part of an agent's name, and "class a" differs only in its capital. No dimensions are given,
    // so the name is judged before they are missed.
    const std::vector<Case> cases = {
        {{"clean-agent", "--agent", "FM-200"},
         "--agent",
         {"\"HFC-227ea (FM-200)\"", "\"FK-5-1-12 (Novec 1230)\"", "\"HFC-125\""}},
        {{"clean-agent", "--class", "class a"},
         "--class",
         {"\"Class A\"", "\"Class B\"", "\"Class C\""}},
        {{"co2", "--hazard", "Deep Seated"},
         "--hazard",
         {"\"Surface Fire\"", "\"" + kElectricalSmall + "\"", "\"Electrical (Gen) > 56.6m\u00B3\"",
          "\"Record Storage (Bulk Paper)\"", "\"Fur Storage / Dust Collectors\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag);
        const auto run = run_tool(c.args);
        EXPECT_EQ(run.code, 2);
        EXPECT_NE(run.err.find("option " + c.flag), std::string::npos) << run.err;
        for (const auto& name : c.names) EXPECT_NE(run.err.find(name), std::string::npos) << name;
    }
}

TEST(CalculatorCommands, CalculationFailuresPrintTheDialogMessage) {
    struct Case {
        Args args;
        std::string message;
    };
    // The failures come from different stages: empty texts, a zero width, a concentration of 100,
    // and a product that overflows. In the last row 1e200 x 1e200 exceeds the largest double,
    // about 1.8e308, although each factor fits.
    const std::vector<Case> cases = {
        {{"clean-agent", "--length", "", "--width", "", "--height", ""}, "Invalid Inputs: "},
        {{"clean-agent", "--length", "10", "--width", "0", "--height", "3"}, "Invalid Input"},
        {{"clean-agent", "--length", "10", "--width", "8", "--height", "3", "--conc", "100"},
         "Concentration is too high"},
        {{"clean-agent", "--length", "10", "--width", "8", "--height", "3", "--safety", ""},
         "Invalid Inputs: "},
        {{"co2", "--length", "10", "--width", "8", "--height", ""}, "Check Inputs: "},
        {{"co2", "--length", "10", "--width", "8", "--height", "3", "--area", "."},
         "Check Inputs: "},
        {{"co2", "--length", "1e200", "--width", "1e200", "--height", "1"}, "Check Inputs: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const auto run = run_tool(c.args);
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
        EXPECT_EQ(run.err.back(), '\n');
        // The first newline is also the last character, so the message takes a single line.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line only";
    }
    // The message is the core's own, unchanged.
    FmInputs in{AGENT_DATA[0].name, "Class A", "", "", "", "20", "0", "6.70", "10"};
    // The struct above repeats what the command fills in for absent options, so both sides
    // calculate from the same nine texts. The command may add only the newline.
    EXPECT_EQ(run_tool({"clean-agent", "--length", "", "--width", "", "--height", ""}).err,
              compute_fm_quantity(in).message() + "\n");
    // "Invalid Input" is also the beginning of "Invalid Inputs: ", so the prefix test above cannot
    // tell the two apart. Comparing the whole text here does.
    EXPECT_EQ(run_tool({"clean-agent", "--length", "1", "--width", "0", "--height", "1"}).err,
              "Invalid Input\n");
}

// A figure no double can hold fails as in the window, with the core's message.
// A message names the user's text, but no control or direction mark of it reaches the
// terminal: they are shown as \xHH, as every message of the tools shows them.
TEST(CalculatorCommands, MessagesShowControlsAndDirectionMarksEscaped) {
    for (const auto& [agent, shown] :
         {std::pair{"Halon\u009b2J", "Halon\\xc2\\x9b2J"},
          std::pair{"\u202eHalon", "\\xe2\\x80\\xaeHalon"},
          std::pair{"Hal\u2066on\u2069", "Hal\\xe2\\x81\\xa6on\\xe2\\x81\\xa9"}}) {
        const auto run = run_tool({"clean-agent", "--length", "1", "--width", "1", "--height", "1",
                                   "--agent", agent});
        EXPECT_EQ(run.code, 2);
        EXPECT_NE(run.err.find(std::string("unknown agent \"") + shown + "\""), std::string::npos)
            << run.err;
        // The raw name must be absent, which rules out a message that prints the escaped form next
        // to the original.
        EXPECT_EQ(run.err.find(agent), std::string::npos) << run.err;
    }
}

TEST(CalculatorCommands, UnusableCleanAgentFiguresFail) {
    // A case below keeps a plain pointer into this string, so it has to be declared before the
    // cases and stay unmodified while they are used.
    const std::string digits(100'000, '9');
    struct Case {
        const char* option;
        const char* value;
        std::string message;
    };
    // These texts pass the option parser and fail later, hence code 1 instead of 2. 1e400 is too
    // large for a double. The last row is different: 1e300 is finite, and so is the specific
    // volume of 5e+296 derived from it, yet that volume is refused as unusable.
    const std::vector<Case> cases = {
        {"--length", "1e400", "Invalid Inputs: the length 1e400 m is not a usable number"},
        {"--temp", "1e400",
         "Invalid Inputs: the minimum temperature 1e400 \u00B0C is not a usable number"},
        {"--temp", "-1e400",
         "Invalid Inputs: the minimum temperature -1e400 \u00B0C is not a usable number"},
        {"--safety", "1e400", "Invalid Inputs: the safety factor 1e400 % is not a usable number"},
        // Shown as typed, but never more than 40 characters of it.
        {"--length", digits.c_str(),
         "Invalid Inputs: the length " + digits.substr(0, 40) + "\u2026 m is not a usable number"},
        {"--temp", "1e300",
         "Invalid Inputs: the specific volume 5e+296 m\u00B3/kg is not a usable number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Args args = {"clean-agent", "--length", "10", "--width", "8", "--height", "3"};
        // The length is replaced in place at index 2, since appending a second --length would be
        // refused as a repeated option. Other options are not in the base command and can be
        // appended.
        if (std::string(c.option) == "--length")
            args[2] = c.value;
        else
            args.insert(args.end(), {c.option, c.value});
        const auto run = run_tool(args);
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.message + "\n");
    }
}

// A room has no default size: a command line that leaves out a dimension names the
// first option it lacks, with the usage, before anything is calculated.
TEST(CalculatorCommands, AMissingDimensionIsNamedAsARequiredOption) {
    struct Case {
        Args args;
        const char* message;
    };
    // The option named does not depend on what is given or in which order: with height and width
    // present, or with nothing at all, it is the length. Asking for JSON or a PDF does not change
    // the answer.
    const std::vector<Case> cases = {
        {{"clean-agent"}, "brisane-calc: clean-agent: option --length is required\n"},
        {{"co2", "--width", "4", "--height", "3"},
         "brisane-calc: co2: option --length is required\n"},
        {{"clean-agent", "--length", "10", "--height", "3", "--json"},
         "brisane-calc: clean-agent: option --width is required\n"},
        {{"co2", "--length", "10", "--width", "8", "--area", "0.5"},
         "brisane-calc: co2: option --height is required\n"},
        {{"clean-agent", "--height=3", "--width=8", "--pdf", "room.pdf"},
         "brisane-calc: clean-agent: option --length is required\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const auto run = run_tool(c.args);
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
        EXPECT_NE(run.err.find("Usage: brisane-calc " + c.args[0]), std::string::npos);
    }
    // The run that asked for this file failed before calculating, so it must not leave a file
    // behind. The path is relative, so a room.pdf already in the working directory would also fail
    // this.
    EXPECT_FALSE(std::filesystem::exists("room.pdf"));
    // Given, even empty, it is the field's text, and the calculation judges it.
    EXPECT_EQ(run_tool({"co2", "--length", "", "--width", "8", "--height", "3"}).code, 1);
}

TEST(CalculatorCommands, MalformedCommandLinesGiveUsage) {
    // The misspelled "--lenght" is intentional. A repeated option is refused whether it carries a
    // value or is a bare switch such as --json, and a switch accepts no value.
    const std::vector<Args> cases = {
        {},
        {"clean"},
        {"clean-agent", "--lenght", "10"},
        {"clean-agent", "--length"},
        {"co2", "--length", "1", "--length", "2"},
        {"co2", "10"},
        {"co2", "--json=yes"},
        {"co2", "--json", "--json"},
        {"batch", "a", "b"},
    };
    for (const auto& args : cases) {
        // back() is undefined on the empty command line, so that case gets a label of its own.
        SCOPED_TRACE(args.empty() ? "(none)" : args.back());
        const auto run = run_tool(args);
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("Usage: brisane-calc"), std::string::npos) << run.err;
    }
}

TEST(CalculatorCommands, HelpListsEveryOption) {
    // Help needs no dimensions, and in the co2 row it wins over a length of -5, which would
    // otherwise end in code 2. The batch help lists field names, so it has "opening_height" with
    // an underscore where the option has a hyphen.
    const std::vector<std::pair<Args, std::vector<std::string>>> cases = {
        {{"--help"}, {"clean-agent", "co2", "batch"}},
        {{"clean-agent", "--help"},
         {"--length", "--width", "--height", "--agent", "--class", "--temp", "--altitude", "--conc",
          "--safety", "--json"}},
        {{"co2", "--length", "-5", "--help"},
         {"--length", "--width", "--height", "--hazard", "--area", "--opening-height", "--json"}},
        {{"batch", "--help"}, {"calculator", "opening_height"}},
    };
    for (const auto& [args, words] : cases) {
        SCOPED_TRACE(args[0]);
        const auto run = run_tool(args);
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(run.err, "");
        for (const auto& word : words) EXPECT_NE(run.out.find(word), std::string::npos) << word;
    }
}

TEST(CalculatorCommands, OptionValuesAreNeverReadAsOptions) {
    struct Case {
        Args args;
        std::string err;
    };
    // The error proves how the text was read. In "--project --help" the complaint is about the
    // missing --pdf, so "--help" was taken as the project's value. The maximum temperature has a
    // shorter message, without "of zero or more", because its rule allows negatives.
    const std::vector<Case> cases = {
        {{"co2", "--project", "-h"}, "brisane-calc: co2: --project needs --pdf\n"},
        {{"co2", "--project", "--help"}, "brisane-calc: co2: --project needs --pdf\n"},
        {{"co2", "--space-tag", "-h"}, "brisane-calc: co2: --space-tag needs --pdf\n"},
        {{"co2", "--project=--help"}, "brisane-calc: co2: --project needs --pdf\n"},
        {{"co2", "--length", "--help"},
         "brisane-calc: co2: option --length: \"--help\" is not a number of zero or more\n"},
        {{"co2", "--hazard", "-h"}, "brisane-calc: co2: option --hazard: unknown hazard \"-h\""},
        {{"clean-agent", "--agent", "--help"},
         "brisane-calc: clean-agent: option --agent: unknown agent \"--help\""},
        // A negative is a value: a temperature takes it, any other field refuses it.
        {{"clean-agent", "--altitude", "-5", "--length", "10", "--width", "8", "--height", "3"},
         "brisane-calc: clean-agent: option --altitude: \"-5\" is not a number of zero or "
         "more\n"},
        {{"clean-agent", "--max-temp", "--help"},
         "brisane-calc: clean-agent: option --max-temp: \"--help\" is not a number\n"},
        {{"co2", "--unoccupied=-h"}, "brisane-calc: co2: option --unoccupied takes no value\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.args.back());
        const auto run = run_tool(c.args);
        EXPECT_EQ(run.code, 2);
        // Had the value been read as a help request, the run would have printed help and returned
        // 0.
        EXPECT_EQ(run.out, "") << "no help";
        EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
    }
}

// Every answer a command prints goes through one check: an output that fails,
// however late, turns the run into a failure with one message.
TEST(CalculatorCommands, OutputThatCannotBeWrittenFailsTheRun) {
    // Two thousand rooms on separate lines give the batch a long output, so a cut in the middle
    // falls among its records. The newline stands outside the raw literal, where a backslash and
    // an n would stay two characters.
    std::string many_rooms;
    for (int i = 0; i < 2000; ++i)
        many_rooms += R"({"calculator":"co2","length":"2","width":"2","height":"2"})"
                      "\n";
    struct Case {
        const char* name;
        Args args;
        std::string input;
    };
    Args json = kWorkedExamples[2].args;
    json.push_back("--json");
    const std::vector<Case> cases = {
        {"summary", kWorkedExamples[0].args, ""},
        {"json record", json, ""},
        {"help", {"--help"}, ""},
        {"command help", {"co2", "--help"}, ""},
        {"batch help", {"batch", "--help"}, ""},
        {"batch", {"batch"}, many_rooms},
    };
    for (const auto& c : cases) {
        // A first run with unlimited room measures the output. The capacities below are derived
        // from it, so the command must print the same number of bytes on each run.
        const std::size_t whole = run_tool(c.args, c.input).out.size();
        // With an empty output, whole - 1 would wrap round to the largest size_t and the
        // short-by-one case would lose its meaning.
        ASSERT_GT(whole, 0u);
        // Nothing taken, cut in the middle, and short by the last byte only.
        for (const std::size_t capacity : {std::size_t{0}, whole / 2, whole - 1}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(capacity) + " bytes");
            FullOutput output(capacity);
            const auto run = run_tool_into(output, c.args, c.input);
            EXPECT_EQ(run.code, 1);
            EXPECT_EQ(run.err, "brisane-calc: cannot write the output\n");
        }
        // One more byte than the last failing capacity is enough for success, so the failures
        // above come from the missing space and not from the kind of output used.
        FullOutput roomy(whole);
        EXPECT_EQ(run_tool_into(roomy, c.args, c.input).code, 0) << c.name << ": exactly enough";
    }
}

// ---------------------------------------------------------------------------
// --json

nlohmann::ordered_json json_of(const Args& args) {
    // Runs a command that must succeed and print a single line of JSON, then parses it. The
    // ordered type keeps keys as they were printed, while nlohmann's default type sorts them and
    // would hide a wrong order. The checks are EXPECT because gtest's fatal ASSERT forms cannot be
    // used in a function that returns a value.
    const auto run = run_tool(args);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out.back(), '\n');
    EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << "one line";
    return nlohmann::ordered_json::parse(run.out);
}

std::vector<std::string> keys_of(const nlohmann::ordered_json& json) {
    std::vector<std::string> keys;
    for (const auto& item : json.items()) keys.push_back(item.key());
    return keys;
}

TEST(JsonOutput, CleanAgentRecordHasEveryFieldInOrderWithTheCoresValues) {
    const Args args = {"clean-agent", "--agent",  "FK-5-1-12 (Novec 1230)",
                       "--class",     "Class B",  "--length",
                       "5",           "--width",  "4",
                       "--height",    "3",        "--altitude",
                       "1000",        "--safety", "7"};
    // The copy leaves args without --json, so the same room can be printed as plain text at the
    // end and compared with the summary in the record.
    Args json_args = args;
    json_args.push_back("--json");
    const auto json = json_of(json_args);
    EXPECT_EQ(keys_of(json),
              (std::vector<std::string>{"agent", "f_class", "vol", "s", "conc", "alt", "cor_factor",
                                        "s_factor", "weight", "final_w", "summary", "checks"}));
    // The core gets the defaults written out, since only the command fills them in: temperature
    // 20, and 5.85 as the concentration for this agent and class.
    const auto expected = compute_fm_quantity(
        {"FK-5-1-12 (Novec 1230)", "Class B", "5", "4", "3", "20", "1000", "5.85", "7"});
    ASSERT_TRUE(expected.ok());
    const FmResult& r = expected.value();
    EXPECT_EQ(json["agent"], r.agent);
    EXPECT_EQ(json["f_class"], r.f_class);
    const std::vector<std::pair<const char*, double>> numbers = {{"vol", r.vol},
                                                                 {"s", r.s},
                                                                 {"conc", r.conc},
                                                                 {"alt", r.alt},
                                                                 {"cor_factor", r.cor_factor},
                                                                 {"s_factor", r.s_factor},
                                                                 {"weight", r.weight},
                                                                 {"final_w", r.final_w}};
    for (const auto& [key, value] : numbers) {
        SCOPED_TRACE(key);
        // Whole values must still be written as floating point: an altitude printed as 1000 would
        // be parsed as an integer and fail, while 1000.0 passes.
        ASSERT_TRUE(json[key].is_number_float());
        EXPECT_EQ(json[key].get<double>(), value);  // shortest form reads back exactly
    }
    EXPECT_EQ(
        run_tool(args).out.rfind(json["summary"].get<std::string>() + "\n\nDesign checks:\n", 0),
        0u);
}

TEST(JsonOutput, NonFiniteValuesAreStrings) {
    const auto json = json_of({"clean-agent", "--length", "1", "--width", "1", "--height", "1",
                               "--altitude", "1e999", "--json"});
    // JSON has no number for infinity, so it is written as a string. Unlike an overflowing length,
    // an overflowing altitude is accepted: the correction factor comes out at 0.75, which keeps
    // the final weight finite and a number.
    EXPECT_EQ(json["alt"], "inf");
    EXPECT_EQ(json["cor_factor"], 0.75);
    EXPECT_TRUE(json["final_w"].is_number());
}

TEST(JsonOutput, Co2RecordHasEveryFieldInOrderWithTheCoresValues) {
    const auto json =
        json_of({"co2", "--hazard", kElectricalSmall, "--length", "5", "--width", "4", "--height",
                 "3", "--area", "0.2", "--opening-height", "2.5", "--json"});
    EXPECT_EQ(keys_of(json), (std::vector<std::string>{
                                 "hazard", "vol", "conc", "factor", "base_weight", "leak_rate",
                                 "extra_weight", "total_weight", "No_of_cylinders", "summary",
                                 "checks", "design_total", "design_cylinders"}));
    // Worked example 2 is below the electrical minimum: 91 kg and its compensation.
    ASSERT_TRUE(json["design_total"].is_number());
    // The minimum of 91 kg plus 32.78 kg of compensation gives 123.78. The tolerance is half a
    // unit of the second decimal, the precision of the expected figure.
    EXPECT_NEAR(json["design_total"].get<double>(), 123.78, 0.005);
    ASSERT_TRUE(json["design_cylinders"].is_number_integer());
    // At 45 kg a cylinder, 123.78 / 45 is about 2.75, rounded up to 3.
    EXPECT_EQ(json["design_cylinders"].get<int>(), 3);
    const auto expected = compute_co2_quantity({kElectricalSmall, "5", "4", "3", "0.2", "2.5"},
                                               default_co2_factors());
    ASSERT_TRUE(expected.ok());
    const Co2Result& r = expected.value();
    EXPECT_EQ(json["hazard"], kElectricalSmall);  // the "³" arrives as UTF-8
    ASSERT_TRUE(json["conc"].is_number_integer());
    EXPECT_EQ(json["conc"].get<int>(), 50);
    // This count is a string while design_cylinders is an integer, so a reader of the record has
    // to treat the two differently.
    ASSERT_TRUE(json["No_of_cylinders"].is_string());
    EXPECT_EQ(json["No_of_cylinders"], "3");
    for (const auto& [key, value] :
         std::vector<std::pair<const char*, double>>{{"vol", r.vol},
                                                     {"factor", r.factor},
                                                     {"base_weight", r.base_weight},
                                                     {"leak_rate", r.leak_rate},
                                                     {"extra_weight", r.extra_weight},
                                                     {"total_weight", r.total_weight}}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(json[key].is_number());
        // An exact comparison is right here, because the printed number must read back as the very
        // same double.
        EXPECT_EQ(json[key].get<double>(), value);
    }
}

TEST(JsonOutput, EnormousCylinderCountKeepsEveryDigit) {
    const auto json =
        json_of({"co2", "--length", "1e100", "--width", "1e100", "--height", "1e100", "--json"});
    // The volume is 1e300 cubic metres, so the count has nearly 300 digits, far more than a 64-bit
    // integer can hold. As a string it loses none of them.
    const std::string count = json["No_of_cylinders"];
    EXPECT_GT(count.size(), 295u);
    // Digits only: no exponent, sign or decimal point may appear, however large the count.
    EXPECT_EQ(count.find_first_not_of("0123456789"), std::string::npos) << count;
    // The exact value of the double ceiling, digit for digit.
    const double total = json["total_weight"].get<double>();
    // The total read from the record is the core's exact double, so dividing by 45 and rounding up
    // repeats the calculation without loss, and the fixed format with no decimals writes it out in
    // full.
    EXPECT_EQ(count, format_fixed(std::ceil(total / 45), 0));
    const std::string summary = json["summary"];
    // The summary must carry the same full count, not a shortened or exponent form.
    EXPECT_NE(summary.find("Cylinder Size     : " + count + " x 45 kg"), std::string::npos);
}

}  // namespace
}  // namespace brisane::cli::testing
