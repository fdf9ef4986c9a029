/*
 * Runs one command line from its arguments to an exit code. The first argument picks the command,
 * and a calculator command then collects its options in a CalculatorCommand, checks them,
 * calculates, writes the PDF if one is asked for and prints last. The steps share that one
 * structure, so parsing has to come first and the units have to be settled before the calculation
 * reads the room. Faults of a calculator's options come back as values and are printed in one
 * place. When the command is done, the output stream is flushed, and a failure there overrides the
 * command's own exit code.
 */
#include "tools/brisane_calc/cli.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string_view>

#include "core/version.hpp"
#include "project/rooms.hpp"
#include "tools/brisane_calc/batch.hpp"
#include "tools/brisane_calc/pdf_export.hpp"
#include "tools/brisane_calc/project_command.hpp"
#include "tools/brisane_calc/standard_streams.hpp"

namespace brisane::cli {
namespace {

constexpr std::string_view kProgram = "brisane-calc";

// Options that every calculator command takes besides its room options.
struct CommonOption {
    // Compared whole with what the user typed before any "=", so it includes the leading "--". The
    // views point at the literals of the table below, which live as long as the program.
    std::string_view flag;
    std::string_view value_name;  // empty for a switch
    std::string_view help;
};

// The report's options end with the document block's, one for each project detail: its
// key in the project file with "-" for "_" (detail_flag).
constexpr std::array<CommonOption, 12> COMMON_OPTIONS{{
    {"--units", "si|us", "the units figures are typed and shown in (default: si)"},
    {"--json", "", "print the result record as one JSON object"},
    {"--pdf", "FILE", "also write the calculation report to FILE, replacing it"},
    {"--project", "NAME", "project name in the report header (needs --pdf)"},
    {"--space-tag", "TAG", "space tag line of the report (needs --pdf)"},
    {"--project-no", "TEXT", "project number in the report's document block (needs --pdf)"},
    {"--document-no", "TEXT", "document number in the document block (needs --pdf)"},
    {"--revision", "TEXT", "revision in the document block (needs --pdf)"},
    {"--prepared-by", "TEXT", "who prepared the calculation (needs --pdf)"},
    {"--checked-by", "TEXT", "who checked it (needs --pdf)"},
    {"--approved-by", "TEXT", "who approved it (needs --pdf)"},
    {"--help", "", "print this help"},
}};

// "--project-no" for the detail "project_no".
std::string detail_flag(const ProjectDetailField& field) {
    // The result has to equal a flag in COMMON_OPTIONS letter for letter. common_value() answers
    // nullptr for a flag it does not know, so a detail whose key has no matching entry there would
    // be treated as not given.
    std::string flag = "--" + std::string(field.key);
    std::replace(flag.begin(), flag.end(), '_', '-');
    return flag;
}

// Usage failures travel as this value up to the command, which prints it with the
// command's usage and returns kExitUsage.
struct UsageError {
    // Holds the text after the program and calculator names, which run_calculator() puts in front,
    // so it carries neither prefix nor line feed.
    std::string message;
    bool show_usage = true;  // false for a refused value: the message says all
};

// What the command line of a calculator command said.
struct CalculatorCommand {
    // Indexed by an option's place in the form's option list, so an index found while parsing is
    // good only for that same form.
    RoomTexts room;
    // Runs parallel to COMMON_OPTIONS: entry i belongs to option i. An empty optional means not
    // given, while an empty string means a switch that was given or a value typed as empty, as in
    // "--project=".
    std::array<std::optional<std::string>, COMMON_OPTIONS.size()> common;

    // The value of a common option (the empty text for a switch), or nullptr when absent.
    const std::string* common_value(std::string_view flag) const {
        // Both tests are needed: a known flag that was not given also ends in nullptr. The pointer
        // leads into this command, not to the flag passed in, so a caller may pass a temporary
        // string, but must not keep the result longer than the command.
        for (std::size_t i = 0; i < COMMON_OPTIONS.size(); ++i)
            if (COMMON_OPTIONS[i].flag == flag && common[i]) return &*common[i];
        return nullptr;
    }
};

// The option's help with its unit in both systems: the help names the SI unit after a
// comma ("room length, m"), and the US one follows it ("room length, m or ft").
std::string option_help(const RoomOption& option) {
    std::string help(option.help);
    const auto quantity = option_quantity(option.id);
    // An option without a quantity has no unit to translate, so its help stands unchanged.
    if (!quantity) return help;
    const std::string si = ", " + std::string(unit_symbol(*quantity, UnitSystem::si));
    // The symbol counts only when it ends at a space, a comma or the end of the text. With ", m",
    // the help "height, mean, m" matches first inside ", mean", where an "e" follows, so the
    // search goes on and finds the last ", m". Without this test " or ft" would land in the middle
    // of a word.
    for (auto at = help.find(si); at != std::string::npos; at = help.find(si, at + 1)) {
        const auto end = at + si.size();
        if (end == help.size() || help[end] == ' ' || help[end] == ',') {
            help.insert(end, " or " + std::string(unit_symbol(*quantity, UnitSystem::us)));
            // Stops at the first real match; insert() has also changed the length of the text, and
            // a second unit would repeat the addition.
            break;
        }
    }
    return help;
}

// "20" as it stands; a default that differs between the systems in both ("20 °C, 68 °F").
std::string default_help(const RoomOption& option) {
    const std::string text(option.default_text);
    const auto quantity = option_quantity(option.id);
    double si = 0;
    // The whole text has to be a number: from_chars stops at the first character it cannot use, so
    // the end pointer is compared as well. An empty or partly numeric default is returned as it
    // stands.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), si);
    if (!quantity || error != std::errc() || end != text.data() + text.size()) return text;
    const std::string us = figure_text(from_si(*quantity, UnitSystem::us, si));
    // Where the US figure reads the same as the SI one, such as a zero that converts to zero, a
    // single figure serves both systems and no units are added.
    if (us == text) return text;
    return text + ' ' + std::string(unit_symbol(*quantity, UnitSystem::si)) + ", " + us + ' ' +
           std::string(unit_symbol(*quantity, UnitSystem::us));
}

void write_calculator_usage(std::ostream& out, const CalculatorForm& form) {
    out << "Usage: " << kProgram << ' ' << form.name << " [options]\n\nRoom options:\n";
    for (const auto& option : form.options) {
        // Builds the left column. An occupancy option is a switch, so it gets no " TEXT".
        std::string left(option.flag);
        if (option.kind != ValueKind::occupancy) left += " TEXT";
        // Pads to 24 characters, or to two spaces past a longer entry so that flag and help never
        // touch: an entry of 17 characters gets 7 spaces, one of 23 is widened to 25 and merely
        // shifts its own help text.
        left.resize(std::max<std::size_t>(left.size() + 2, 24), ' ');
        out << "  " << left << option_help(option);
        if (takes_number(option) && !option.default_text.empty())
            out << " (default: " << default_help(option) << ')';
        out << '\n';
    }
    out << "\nOther options:\n";
    for (const auto& option : COMMON_OPTIONS) {
        std::string left(option.flag);
        if (!option.value_name.empty()) left.append(" ").append(option.value_name);
        left.resize(std::max<std::size_t>(left.size() + 2, 24), ' ');
        out << "  " << left << option.help << '\n';
    }
    out << "\nEach TEXT is taken as the page's field would hold it; a text that the field\n"
           "would refuse is an error. --length, --width and --height are required; any\n"
           "other absent option takes the page's default.\n"
           "\nA figure is typed in the first of the units above with --units si, the\n"
           "default, and in the second with --units us, which shows the results in US\n"
           "customary units too (ft\u00B3, lb, ft\u00B3/lb, lb/min/ft\u00B2).\n"
           "\nWith --pdf the report is written before anything is printed: when it cannot be\n"
           "written, \"Failed to export PDF: ...\" goes to standard error, nothing to standard\n"
           "output, and the exit code is 1. A failed calculation writes no report. Without\n"
           "--project the report names \"General Project\".\n";
}

void write_batch_usage(std::ostream& out) {
    out << "Usage: " << kProgram << " batch [FILE|-]\n\n"
        << "Reads one JSON object per line from FILE, or from standard input without FILE\n"
           "or with \"-\": {\"calculator\": \"clean-agent\" or \"co2\", and the room options\n"
           "without their \"--\" as keys (\"opening_height\" for --opening-height), all values\n"
           "texts but \"occupied\": true or false (default true; --unoccupied is false)}.\n"
           "\"units\": \"us\" types and shows the line's figures in US customary units, and\n"
           "its answer then begins {\"ok\":true,\"units\":\"us\",...}.\n"
           "Writes one JSON line per line read, in order: {\"ok\":true,\"summary\":...,\n"
           "\"checks\":[...]}\n"
           "or {\"ok\":false,\"line\":N,\"message\":...}. A blank line is answered with an\n"
           "error too, so that output line N always answers input line N. Lines longer than\n"
        << kDefaultMaxLine << " bytes are refused.\n";
}

void write_usage(std::ostream& out) {
    out << "Usage: " << kProgram << " clean-agent --length L --width W --height H [options]\n"
        << "       " << kProgram << " co2 --length L --width W --height H [options]\n"
        << "       " << kProgram
        << " clean-agent|co2 ... --pdf FILE [--project NAME] [--space-tag TAG]\n"
        << "       " << kProgram << " batch [FILE|-]\n"
        << "       " << kProgram << " clean-agent|co2 ... --units us\n"
        << "       " << kProgram << " project FILE [--json] [--pdf OUT] [--units si|us]\n"
        << "       " << kProgram << " COMMAND --help\n"
        << "       " << kProgram << " --version\n";
}

// The options given, as the record of the calculation keeps them.
RoomInputs inputs_of(const RoomTexts& texts) {
    RoomInputs inputs;
    // Copies only what was typed. An option left out stays unset in the record, so a default is
    // not recorded as if the user had given it.
    for (std::size_t i = 0; i < kMaxRoomOptions; ++i)
        if (texts.given[i]) inputs.set(i, texts.value[i]);
    return inputs;
}

// Takes a plain function pointer, which suits the usages that need no data. run_calculator()
// cannot use it, because its usage depends on the form and is a lambda with a capture.
int usage_failure(std::ostream& err, std::string_view message, void (*usage)(std::ostream&)) {
    err << kProgram << ": " << message << "\n\n";
    usage(err);
    return kExitUsage;
}

// Takes "--flag VALUE" or "--flag=VALUE"; `i` moves past what was used.
std::optional<UsageError> take_value(std::span<const std::string> args, std::size_t& i,
                                     std::string_view flag,
                                     std::optional<std::string_view> inline_value,
                                     std::string& value) {
    // An inline value wins and leaves `i` alone, and it may be empty: "--project=" gives an empty
    // text, not an error.
    if (inline_value) {
        value.assign(*inline_value);
        return std::nullopt;
    }
    if (i + 1 >= args.size()) return UsageError{"option " + std::string(flag) + " needs a value"};
    // The next argument is taken whatever it looks like, so "--temp -5" works and "--project
    // --json" names a project "--json". takes_next_as_value() has to follow the same rule, or the
    // search for help would read the line differently from the parser.
    value = args[++i];
    return std::nullopt;
}

std::optional<UsageError> take_room_option(std::span<const std::string> args, std::size_t& i,
                                           const CalculatorForm& form, std::size_t index,
                                           std::optional<std::string_view> inline_value,
                                           CalculatorCommand& command) {
    const RoomOption& option = form.options[index];
    // Tested before a value is fetched, so a repeated option is reported as such even when its
    // second value is missing or bad.
    if (command.room.given[index])
        return UsageError{"option " + std::string(option.flag) + " given twice"};
    if (option.kind == ValueKind::occupancy) {
        if (inline_value)
            return UsageError{"option " + std::string(option.flag) + " takes no value"};
        // The switch stands for an unoccupied room and is stored as the text "false", since room
        // options are held as texts like the typed ones.
        command.room.set(index, "false");
        return std::nullopt;
    }
    std::string value;
    if (auto error = take_value(args, i, option.flag, inline_value, value)) return error;
    // An empty reason means the field accepts the text. Checking here ties the message to the
    // option typed, and the usage is left out because the flag itself was right.
    const std::string reason = check_value(option, value);
    if (!reason.empty())
        return UsageError{"option " + std::string(option.flag) + ": " + reason, false};
    command.room.set(index, value);
    return std::nullopt;
}

std::optional<UsageError> take_common_option(std::span<const std::string> args, std::size_t& i,
                                             std::size_t index,
                                             std::optional<std::string_view> inline_value,
                                             CalculatorCommand& command) {
    const CommonOption& option = COMMON_OPTIONS[index];
    const std::string flag(option.flag);
    if (command.common[index]) return UsageError{"option " + flag + " given twice"};
    if (option.value_name.empty()) {
        if (inline_value) return UsageError{"option " + flag + " takes no value"};
        // An empty text marks the switch as given; common_value() then returns a non-null pointer,
        // which is all its callers test for.
        command.common[index] = std::string();
        return std::nullopt;
    }
    std::string value;
    if (auto error = take_value(args, i, option.flag, inline_value, value)) return error;
    command.common[index] = std::move(value);
    return std::nullopt;
}

std::optional<UsageError> parse_calculator_options(std::span<const std::string> args,
                                                   const CalculatorForm& form,
                                                   CalculatorCommand& command) {
    // take_value() may move `i` on to the value it used, and the loop's own step then goes past
    // it. With "--length 5 --json", `i` goes from 0 to 1 inside the call and to 2 here, so "5" is
    // not looked at as an option.
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view flag = args[i];
        // Only text standing where an option belongs gets here, so a value such as "-5" after its
        // flag is not refused by this test.
        if (!flag.starts_with("--"))
            return UsageError{"unexpected argument " + quote_for_message(flag)};
        std::optional<std::string_view> inline_value;
        // Split at the first "=", so the value may contain more of them: "--project=A=B" gives the
        // flag "--project" and the value "A=B". Both views point into the argument itself and stay
        // valid when `i` moves.
        if (const auto equals = flag.find('='); equals != std::string_view::npos) {
            inline_value = flag.substr(equals + 1);
            flag = flag.substr(0, equals);
        }
        std::optional<UsageError> error;
        bool known = false;
        // Room options are tried before the common ones, so a flag present in both lists would be
        // taken as the room's. `known` ends both searches at the first match.
        for (std::size_t k = 0; k < form.options.size() && !known; ++k) {
            if (form.options[k].flag != flag) continue;
            known = true;
            error = take_room_option(args, i, form, k, inline_value, command);
        }
        for (std::size_t k = 0; k < COMMON_OPTIONS.size() && !known; ++k) {
            if (COMMON_OPTIONS[k].flag != flag) continue;
            known = true;
            error = take_common_option(args, i, k, inline_value, command);
        }
        // `known` is tested apart from `error`, since a recognised option may still have failed
        // with a message of its own.
        if (!known) return UsageError{"unknown option " + quote_for_message(flag)};
        if (error) return error;
    }
    return std::nullopt;
}

// The room's size has no default: a command line without one of its dimensions says
// which option it lacks, instead of failing the calculation on an empty figure.
constexpr std::array<std::string_view, 3> REQUIRED_OPTIONS{"--length", "--width", "--height"};

std::optional<UsageError> check_required_options(const CalculatorForm& form,
                                                 const CalculatorCommand& command) {
    for (const std::string_view flag : REQUIRED_OPTIONS) {
        for (std::size_t i = 0; i < form.options.size(); ++i) {
            // The form's index also addresses room.given. A required flag that the form does not
            // have matches nothing here and is therefore not asked for.
            if (form.options[i].flag == flag && !command.room.given[i])
                return UsageError{"option " + std::string(flag) + " is required"};
        }
    }
    return std::nullopt;
}

// The report's own options mean nothing without a report; refusing them catches a
// script that forgot --pdf instead of silently writing nothing.
std::optional<UsageError> check_report_options(const CalculatorCommand& command) {
    const std::string* pdf = command.common_value("--pdf");
    // Reached by "--pdf=" or an empty argument. It is refused here, before any calculation,
    // instead of failing later when the file is written.
    if (pdf && pdf->empty()) return UsageError{"option --pdf needs a file name", false};
    if (pdf && !pdf_reports_available())
        return UsageError{"option --pdf is not available: this build has no PDF report", false};
    // With a report to write, its options are all welcome; the loops below run only when --pdf is
    // absent and stop at the first report option found.
    if (pdf) return std::nullopt;
    for (const std::string_view flag : {"--project", "--space-tag"})
        if (command.common_value(flag))
            return UsageError{std::string(flag) + " needs --pdf", false};
    for (const ProjectDetailField& field : kProjectDetailFields)
        if (command.common_value(detail_flag(field)))
            return UsageError{detail_flag(field) + " needs --pdf", false};
    return std::nullopt;
}

// The units the command's figures are typed and shown in.
std::optional<UsageError> take_units(CalculatorCommand& command) {
    const std::string* units = command.common_value("--units");
    // Without the option the room keeps the units it was constructed with. This runs after the
    // whole line is parsed, so --units may stand before or after the figures it applies to.
    if (!units) return std::nullopt;
    const auto found = find_units(*units);
    if (!found)
        return UsageError{"option --units: " + quote_for_message(*units) + " is neither si nor us",
                          false};
    command.room.units = *found;
    return std::nullopt;
}

std::optional<PdfExport> pdf_request(const CalculatorCommand& command) {
    const std::string* pdf = command.common_value("--pdf");
    if (!pdf) return std::nullopt;
    const std::string* project = command.common_value("--project");
    const std::string* tag = command.common_value("--space-tag");
    PdfExport request{std::filesystem::path(*pdf),
                      project ? *project : std::string(),
                      tag ? *tag : std::string(),
                      {}};
    // Each detail is written through the member pointer in the table, so this loop and the check
    // in check_report_options() follow the same list. Details that were not given are left as
    // initialised.
    for (const ProjectDetailField& field : kProjectDetailFields)
        if (const std::string* text = command.common_value(detail_flag(field)))
            request.details.*(field.member) = *text;
    return request;
}

bool is_help_flag(std::string_view arg) {
    return arg == "--help" || arg == "-h";
}

// Whether `arg`, standing where an option stands, takes the next argument as its
// value: a known option that takes one, written without "=VALUE".
bool takes_next_as_value(std::string_view arg, const CalculatorForm& form) {
    // With "--project=X" the value is already in the argument, so the one after it stands where an
    // option stands and may be a request for help.
    if (arg.find('=') != std::string_view::npos) return false;
    for (const auto& option : form.options)
        if (option.flag == arg) return option.kind != ValueKind::occupancy;
    for (const auto& option : COMMON_OPTIONS)
        if (option.flag == arg) return !option.value_name.empty();
    return false;
}

// Help wins over every other fault of the command line, but only where an option
// stands: the value of an option is never read as one ("--project -h" names a
// project "-h", "--temp -5" is a temperature).
bool asks_for_help(std::span<const std::string> args, const CalculatorForm& form) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (is_help_flag(args[i])) return true;
        // Skips the value so that it is not tested: in "--project -h --json" the "-h" is passed
        // over and no help is printed. An unknown option skips nothing, so "--typo --help" still
        // shows the help.
        if (takes_next_as_value(args[i], form)) ++i;
    }
    return false;
}

int run_calculator(const CalculatorForm& form, std::span<const std::string> args, std::ostream& out,
                   std::ostream& err) {
    auto usage = [&form](std::ostream& stream) { write_calculator_usage(stream, form); };
    if (asks_for_help(args, form)) {
        usage(out);
        return kExitOk;
    }
    CalculatorCommand command;
    std::optional<UsageError> error = parse_calculator_options(args, form, command);
    // The first fault found is the one reported, in this order: "--project X" on its own is told
    // that it needs --pdf before it is told that --length is missing.
    if (!error) error = check_report_options(command);
    if (!error) error = take_units(command);
    if (!error) error = check_required_options(form, command);
    if (error) {
        err << kProgram << ": " << form.name << ": " << error->message << '\n';
        if (error->show_usage) {
            err << '\n';
            usage(err);
        }
        return kExitUsage;
    }
    // From here on the command line is accepted, so a failure gives kExitFailed without the usage
    // text. The checks below need the calculated record, so they run only once it exists.
    const auto record = compute_room(form.id, command.room);
    if (!record) {
        err << record.message() << '\n';
        return kExitFailed;
    }
    const auto checks = compute_room_checks(form.id, command.room, record.value());
    if (!checks) {
        err << checks.message() << '\n';
        return kExitFailed;
    }
    const UnitSystem units = command.room.units;
    const CalculationRecord calculation = make_calculation_record(
        form.id, inputs_of(command.room), record.value(), checks.value(), units);
    // Written before anything goes to `out`, so a failed export leaves standard output empty and a
    // script cannot mistake a printed result for a complete run.
    if (const auto pdf = pdf_request(command)) {
        const auto written = export_pdf(calculation, *pdf);
        if (!written) {
            err << "Failed to export PDF: " << written.message() << '\n';
            return kExitFailed;
        }
    }
    // Decides only the form of the printed answer. The report is already written by now, so --json
    // and --pdf can be combined.
    if (command.common_value("--json")) {
        out << json_record(calculation.result, calculation.checks, units) << '\n';
        return kExitOk;
    }
    std::string text = calculation.summary();
    text += "\n\n";
    append_checks_text(text, checks.value(), units);
    out << text;
    return kExitOk;
}

int run_batch_command(std::span<const std::string> args, std::istream& in, std::ostream& out,
                      std::ostream& err) {
    // No batch argument takes a value, so a help flag counts wherever it stands. A file really
    // named "-h" can still be given as "./-h".
    if (std::ranges::any_of(args, is_help_flag)) {
        write_batch_usage(out);
        return kExitOk;
    }
    if (args.size() > 1)
        return usage_failure(err, "batch: takes at most one FILE", write_batch_usage);
    // The empty case has to be tested first, since args[0] does not exist without arguments.
    if (args.empty() || args[0] == "-") return run_batch(in, out, err);

    const std::string& path = args[0];
    std::error_code ignored;
    // Some platforms open a directory as a stream and fail only on reading, which would blur the
    // message. The overload with an error code does not throw; for a path that does not exist it
    // returns false, and the open below reports the failure.
    if (std::filesystem::is_directory(path, ignored)) {
        err << kProgram << ": batch: cannot open " << quote_for_message(path)
            << ": is a directory\n";
        return kExitFailed;
    }
    // Binary mode keeps the platform from translating line ends, so the line reader sees the bytes
    // as they are in the file.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        err << kProgram << ": batch: cannot open " << quote_for_message(path) << ": "
            << std::strerror(errno) << '\n';
        return kExitFailed;
    }
    return run_batch(file, out, err);
}

int run_command(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                std::ostream& err) {
    if (args.empty()) return usage_failure(err, "no command given", write_usage);
    const std::string& command = args[0];
    // Needs the test for empty arguments above, since begin() + 1 would otherwise pass the end.
    // The span does not own the strings, so `args` has to outlive the command.
    const std::span<const std::string> rest(args.begin() + 1, args.end());
    if (command == "--help" || command == "-h" || command == "help") {
        write_usage(out);
        return kExitOk;
    }
    if (command == "--version") {
        out << kProgram << ' ' << CURRENT_VERSION << '\n';
        return kExitOk;
    }
    if (command == "batch") return run_batch_command(rest, in, out, err);
    if (command == "project") {
        if (std::ranges::any_of(rest, is_help_flag)) {
            write_project_usage(out);
            return kExitOk;
        }
        return run_project_command(rest, out, err);
    }
    // Looked up last, so the fixed command names win over a calculator of the same name.
    if (const CalculatorForm* form = find_calculator(command))
        return run_calculator(*form, rest, out, err);
    return usage_failure(err, "unknown command " + quote_for_message(command), write_usage);
}

// An answer that did not reach its reader is a failure however the command went:
// a script must never take a full disk or a closed pipe for a result.
int check_output(int code, std::ostream& out, std::ostream& err) {
    // The stream tests false after a failed flush and also after an earlier failed write, so a
    // fault in the middle of a long batch is caught here too. The given code is then dropped,
    // whatever it was.
    if (out.flush()) return code;
    err << kProgram << ": cannot write the output";
    // The system's reason is known only when the stream writes through a CheckedOutput. With
    // another buffer, such as a string stream's, the cast gives nullptr and the message ends
    // without a reason.
    if (const auto* checked = dynamic_cast<const CheckedOutput*>(out.rdbuf());
        checked != nullptr && checked->error())
        err << ": " << checked->error().message();
    err << '\n';
    err.flush();
    return kExitFailed;
}

}  // namespace

int run_cli(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
            std::ostream& err) {
    // Every message, whatever text of the user's it names, is escaped on its way out.
    ShownLines shown(err.rdbuf());
    // Built on `shown`, which therefore has to be declared first so that it is destroyed last.
    // Only the error stream is wrapped; results go to `out` unchanged.
    std::ostream shown_err(&shown);
    // The command runs to its end while the arguments are evaluated, so the output is checked
    // after the last write. The same wrapped stream takes the final message.
    return check_output(run_command(args, in, out, shown_err), out, shown_err);
}

}  // namespace brisane::cli
