#include "tools/brisane_calc/project_command.hpp"

#include <filesystem>
#include <optional>
#include <string_view>

#include "core/flat_json.hpp"
#include "core/text.hpp"
#include "project/project_file.hpp"
#include "tools/brisane_calc/cli.hpp"
#include "tools/brisane_calc/pdf_export.hpp"

namespace brisane::cli {
namespace {

constexpr std::string_view kCommand = "brisane-calc: project: ";

struct ProjectCommand {
    std::string file;
    bool json = false;
    std::optional<std::string> pdf;
};

// The command line, or the reason it is refused.
std::optional<std::string> parse(std::span<const std::string> args, ProjectCommand& command) {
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
                command.pdf = args[++i];
            } else {
                command.pdf = std::string(arg.substr(6));
            }
            if (command.pdf->empty()) return "option --pdf needs a file name";
        } else if (arg.starts_with("--")) {
            return "unknown option " + quote_for_message(arg);
        } else {
            if (have_file) return "takes one FILE";
            command.file = arg;
            have_file = true;
        }
    }
    if (!have_file) return "no FILE given";
    if (command.pdf && !pdf_reports_available())
        return "option --pdf is not available: this build has no PDF report";
    return std::nullopt;
}

void append_room_answer(std::string& out, std::size_t number, const ProjectRoom& room,
                        const Outcome<RoomRecord>& record) {
    out += record ? "{\"ok\":true,\"room\":" : "{\"ok\":false,\"room\":";
    out += std::to_string(number);
    out += ",\"space_tag\":";
    append_json_string(out, room.space_tag);
    out += record ? ",\"summary\":" : ",\"message\":";
    append_json_string(out, record ? format_summary(record.value()) : record.message());
    out += "}\n";
}

void append_room_text(std::string& out, std::size_t number, const ProjectRoom& room,
                      const Outcome<RoomRecord>& record) {
    if (record) {
        out += format_summary(record.value());
    } else {
        out += "Room " + std::to_string(number) + " " + quote_for_message(room.space_tag) +
               " failed: " + record.message();
    }
    out += "\n\n";
}

std::string answer(const Project& project, const ProjectResults& results, bool json) {
    std::string out;
    for (std::size_t i = 0; i < project.rooms.size(); ++i) {
        if (json) {
            append_room_answer(out, i + 1, project.rooms[i], results.rooms[i]);
        } else {
            append_room_text(out, i + 1, project.rooms[i], results.rooms[i]);
        }
    }
    out += json ? json_project_totals(results.totals) : format_project_totals(results.totals);
    out += '\n';
    return out;
}

}  // namespace

void write_project_usage(std::ostream& out) {
    out << "Usage: brisane-calc project FILE [--json] [--pdf OUT]\n\n"
           "Opens the project file FILE (NAME.brisane, as the window saves it), computes every\n"
           "room as its page would and prints each summary, a blank line between rooms, then\n"
           "the totals per agent. A room that fails is shown as \"Room N \"TAG\" failed: ...\"\n"
           "in its place and the others go on; the exit code is then 1.\n\n"
           "  --json     one JSON object per room, {\"ok\":true,\"room\":N,\"space_tag\":...,\n"
           "             \"summary\":...} or {\"ok\":false,\"room\":N,\"space_tag\":...,\n"
           "             \"message\":...}, then the totals object {\"totals\":true,...}\n"
           "  --pdf OUT  also write the project report to OUT, replacing it; it is written\n"
           "             before anything is printed\n\n"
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
    const ProjectResults results = compute_project(project.value());
    if (command.pdf) {
        const auto written = export_project_pdf(project.value(), *command.pdf);
        if (!written) {
            err << "Failed to export PDF: " << written.message() << '\n';
            return kExitFailed;
        }
    }
    out << answer(project.value(), results, command.json);
    if (results.totals.failed == 0) return kExitOk;
    err << kCommand << results.totals.failed << " of " << results.totals.rooms
        << (results.totals.rooms == 1 ? " room" : " rooms") << " failed\n";
    return kExitFailed;
}

}  // namespace brisane::cli
