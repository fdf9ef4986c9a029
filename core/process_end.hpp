#pragma once
// The end of a program whose work is done and saved.

namespace brisane {

// Flushes the C streams and ends the process with `code` at once: no exit handlers run,
// neither the program's own nor, on Windows, those of the libraries it loaded.
[[noreturn]] void end_process_now(int code);

}  // namespace brisane
