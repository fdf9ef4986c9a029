#pragma once
// brisane-calc project FILE [--json] [--pdf OUT]: every room of a project file
// computed as its page would, then the totals per agent.

#include <ostream>
#include <span>
#include <string>

namespace brisane::cli {

void write_project_usage(std::ostream& out);

// Exit 0 when every room was computed, 1 when a room failed (the others are still
// shown) or the report could not be written, 2 for a refused file or command line,
// with the message the window shows for that file.
int run_project_command(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace brisane::cli
