/*
 * Runs the project command in a fixed order: the arguments are parsed, the file is loaded, the
 * rooms are computed, the PDF is written if asked for, then rooms and totals are printed. A
 * refused command line or file ends the run with the usage code, a failed report or output with
 * the failure code. A failed room stops nothing; it is counted while the rooms are printed and
 * decides the exit code at the end. Two unit systems go through the code: the project's, in which
 * texts are typed, and the shown one, in which figures are printed.
 */
#include "tools/brisane_calc/project_command.hpp"

#include <filesystem>
#include <optional>
#include <string_view>

#include "core/shown_text.hpp"
#include "core/text.hpp"
#include "project/project_file.hpp"
#include "tools/brisane_calc/exit_codes.hpp"
#include "tools/brisane_calc/pdf_export.hpp"

namespace brisane::cli {
namespace {

constexpr std::string_view kCommand = "brisane-calc: project: ";

struct ProjectCommand {
    std::string file;
    bool json = false;
    std::optional<std::string> pdf;
    std::optional<UnitSystem> units;  // shown in these rather than in the project's
};

// The command line, or the reason it is refused.
std::optional<std::string> parse(std::span<const std::string> args, ProjectCommand& command) {
    // Kept apart from the text, so that an empty FILE argument still counts as given and a second
    // one is refused.
    bool have_file = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--json") {
            if (command.json) return "option --json given twice";
            command.json = true;
        } else if (arg == "--pdf" || arg.starts_with("--pdf=")) {
            if (command.pdf) return "option --pdf given twice";
            if (arg == "--pdf") {
                if (i + 1 >= args.size()) return "option --pdf needs a file name";
                // Moves the loop past the value, whatever it looks like: "--pdf --json" names a
                // report file "--json" and does not turn JSON on.
                command.pdf = args[++i];
            } else {
                // Cuts the six characters of "--pdf=": "--pdf=a.pdf" gives "a.pdf", and a bare
                // "--pdf=" gives an empty name, refused just below.
                command.pdf = std::string(arg.substr(6));
            }
            if (command.pdf->empty()) return "option --pdf needs a file name";
        } else if (arg == "--units" || arg.starts_with("--units=")) {
            if (command.units) return "option --units given twice";
            std::string_view value;
            if (arg == "--units") {
                if (i + 1 >= args.size()) return "option --units needs a value";
                value = args[++i];
            } else {
                value = arg.substr(8);
            }
            command.units = find_units(value);
            if (!command.units)
                return "option --units: " + quote_for_message(value) + " is neither si nor us";
        } else if (arg.starts_with("--")) {
            // Reached once the known options are ruled out, so a bare "--" is refused too. A file
            // whose name starts with two dashes has to be given with a folder, as "./--a"; a
            // single dash, as in "-x", is taken for FILE.
            return "unknown option " + quote_for_message(arg);
        } else {
            if (have_file) return "takes one FILE";
            command.file = arg;
            have_file = true;
        }
    }
    if (!have_file) return "no FILE given";
    // Asked after the whole line is parsed, so a mistake in the line is reported first, and still
    // before the project file is opened.
    if (command.pdf && !pdf_reports_available())
        return "option --pdf is not available: this build has no PDF report";
    return std::nullopt;
}

// A room as the command shows it: its summary and checks, or why it has none.
struct RoomAnswer {
    std::string summary;
    DesignChecks checks;
    // Points into the outcome given to answer_room, which must outlive this answer; null when the
    // room failed.
    const RoomRecord* record = nullptr;  // the room's result, when it was computed
    // The printers and the failure count tell success by this text being empty, so a failing
    // outcome has to bring a message.
    std::string failure;  // empty when the room was computed
};

// The room's texts are typed in the project's units (`typed`); the answer is shown in
// `shown`.
RoomAnswer answer_room(const ProjectRoom& room, const Outcome<RoomRecord>& record,
                       UnitSystem typed, UnitSystem shown) {
    RoomAnswer answer;
    if (!record) {
        answer.failure = record.message();
        return answer;
    }
    // A maximum temperature the page would refuse stops the room there, as it stops the
    // single-room command.
    const auto checks = room_design_checks(room, record.value(), typed);
    if (!checks) {
        answer.failure = checks.message();
        return answer;
    }
    // Filled only when both the calculation and its checks succeeded, so an answer with a failure
    // has no summary and a null record.
    answer.summary = format_summary(record.value(), shown, typed);
    answer.checks = checks.value();
    answer.record = &record.value();
    return answer;
}

// The batch answer, with the room's number and space tag.
void append_room_json(std::string& out, std::size_t number, const ProjectRoom& room,
                      const RoomAnswer& answer, UnitSystem units) {
    const bool ok = answer.failure.empty();
    out += ok ? "{\"ok\":true," : "{\"ok\":false,";
    // Written for us units only: a reader of the JSON takes a missing "units" as si. It follows
    // the shown units, so a us project printed with "--units si" has none.
    if (units != UnitSystem::si) out += "\"units\":\"us\",";
    out += "\"room\":";
    out += std::to_string(number);
    out += ",\"space_tag\":";
    append_json_text(out, room.space_tag);
    if (ok) {
        out += ",\"summary\":";
        append_json_string(out, answer.summary);
        out += ",\"checks\":";
        append_checks_json(out, answer.checks, units);
        // The record may be dereferenced here because answer_room sets it whenever it leaves the
        // failure empty.
        append_design_quantity_json(out, *answer.record, units);
    } else {
        out += ",\"message\":";
        append_json_text(out, answer.failure);
    }
    out += "}\n";
}

// What the single-room command prints for the room, then a blank line.
void append_room_text(std::string& out, std::size_t number, const ProjectRoom& room,
                      const RoomAnswer& answer, UnitSystem units) {
    if (answer.failure.empty()) {
        out += answer.summary;
        out += "\n\n";
        append_checks_text(out, answer.checks, units);
    } else {
        out += "Room " + std::to_string(number) + " " + escaped(quote_for_message(room.space_tag)) +
               " failed: " + escaped(answer.failure) + "\n";
    }
    out += '\n';
}

// Writes the output room by room, so that a project of any size takes no more memory for it
// than its largest room; returns the number of rooms that failed, or nothing once `out` fails.
std::optional<std::size_t> answer(const Project& project, const ProjectResults& results, bool json,
                                  UnitSystem shown, std::ostream& out) {
    std::string text;
    std::size_t failed = 0;
    for (std::size_t i = 0; i < project.rooms.size(); ++i) {
        // Rooms and results are matched by index alone, so the results must hold one outcome per
        // room in the project's order.
        const RoomAnswer room =
            answer_room(project.rooms[i], results.rooms[i], project.units, shown);
        if (!room.failure.empty()) ++failed;
        text.clear();
        if (json) {
            // Rooms are numbered from 1 in the output: rooms[0] is printed as "room":1.
            append_room_json(text, i + 1, project.rooms[i], room, shown);
        } else {
            append_room_text(text, i + 1, project.rooms[i], room, shown);
        }
        if (!out.write(text.data(), static_cast<std::streamsize>(text.size()))) return std::nullopt;
    }
    text = json ? json_project_totals(results.totals, shown)
                : format_project_totals(results.totals, shown);
    text += '\n';
    // The flush brings out a failure that buffering would hide until later, such as a full disk,
    // so that it is still reported as failed output.
    if (!out.write(text.data(), static_cast<std::streamsize>(text.size())) || !out.flush())
        return std::nullopt;
    return failed;
}

}  // namespace

void write_project_usage(std::ostream& out) {
    out << "Usage: brisane-calc project FILE [--json] [--pdf OUT] [--units si|us]\n\n"
           "Opens the project file FILE (NAME.brisane, as the window saves it), computes every\n"
           "room as its page would and prints what the room's own command prints (its summary\n"
           "and its design checks), a blank line between rooms, then the totals per agent. A\n"
           "room that fails is shown as \"Room N \"TAG\" failed: ...\" in its place and the\n"
           "others go on; the exit code is then 1.\n\n"
           "  --json     one JSON object per room, {\"ok\":true,\"room\":N,\"space_tag\":...,\n"
           "             \"summary\":...,\"checks\":[...]} or {\"ok\":false,\"room\":N,\n"
           "             \"space_tag\":...,\"message\":...}, then the totals object\n"
           "             {\"totals\":true,...}\n"
           "  --pdf OUT  also write the project report to OUT, replacing it; it is written\n"
           "             before anything is printed\n"
           "  --units U  show every figure in si or us units, whatever the file's \"units\";\n"
           "             the rooms' figures are still read in the file's\n\n"
           "A file that cannot be opened is refused with exit code 2 and the message the\n"
           "window shows.\n";
}

int run_project_command(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    ProjectCommand command;
    if (const auto refused = parse(args, command)) {
        err << kCommand << *refused << "\n\n";
        write_project_usage(err);
        return kExitUsage;
    }
    const auto project = load_project(std::filesystem::path(command.file));
    if (!project) {
        err << project.message() << '\n';
        return kExitUsage;
    }
    // Without --units a us project is shown in us; with "--units si" it is shown in si, while its
    // texts are still read as us because the project itself is not changed.
    const UnitSystem shown = command.units.value_or(project.value().units);
    const ProjectResults results = compute_project(project.value());
    if (command.pdf) {
        // Failed rooms do not hold the report back, as they are counted only when the answers are
        // printed. If the report fails, nothing has gone to `out`.
        const auto written = export_project_pdf(project.value(), *command.pdf, shown);
        if (!written) {
            err << "Failed to export PDF: " << written.message() << '\n';
            return kExitFailed;
        }
    }
    const std::optional<std::size_t> failed =
        answer(project.value(), results, command.json, shown, out);
    // No value means the output broke off, which differs from a count of zero, where every room
    // was printed and none failed.
    if (!failed) {
        err << kCommand << "the output could not be written\n";
        return kExitFailed;
    }
    if (*failed == 0) return kExitOk;
    // The output is complete by now, totals included; this line only explains the exit code. The
    // noun follows the total, not the failures: "1 of 1 room failed", but "1 of 3 rooms failed".
    err << kCommand << *failed << " of " << results.totals.rooms
        << (results.totals.rooms == 1 ? " room" : " rooms") << " failed\n";
    return kExitFailed;
}

}  // namespace brisane::cli
