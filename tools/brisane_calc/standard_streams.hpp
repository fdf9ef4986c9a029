#pragma once
// The process's standard streams as the tool uses them. This is the one place
// that knows about descriptors; everything else takes std::istream/std::ostream.

#include <cstddef>
#include <cstdio>
#include <streambuf>
#include <string>
#include <system_error>
#include <vector>

namespace brisane::cli {

// Output to a C stream through a buffer of its own that keeps the first write
// failure and its cause, so that a full disk, a closed descriptor or a broken
// pipe is reported instead of lost. After a failure nothing more is written.
class CheckedOutput : public std::streambuf {
  public:
    explicit CheckedOutput(std::FILE* file, std::size_t buffer_size = 64 * 1024);
    ~CheckedOutput() override;
    CheckedOutput(const CheckedOutput&) = delete;
    CheckedOutput& operator=(const CheckedOutput&) = delete;

    // Why a write failed; empty while every write has succeeded.
    std::error_code error() const { return error_; }

  protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

  private:
    bool write_out(const char* text, std::size_t count);
    bool drain();

    std::FILE* file_;
    std::vector<char> buffer_;
    std::error_code error_;
};

// Passes what is written on to `target` line by line, each line escaped as messages
// show outside texts (core/shown_text.hpp): whatever text of the user's a message of
// the tool names, no control or direction mark of it reaches the terminal.
class ShownLines : public std::streambuf {
  public:
    explicit ShownLines(std::streambuf* target) : target_(target) {}
    ~ShownLines() override;
    ShownLines(const ShownLines&) = delete;
    ShownLines& operator=(const ShownLines&) = delete;

  protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

  private:
    // The line so far, escaped and passed on; a line without its end only at the end.
    void pass_on();

    std::streambuf* target_;
    std::string line_;
};

// Gives each of the descriptors 0, 1 and 2 that the caller left closed to the
// null device, opened against its use (standard input for writing, the others
// for reading). A file the tool opens later can then never take the place of a
// standard stream, and a write to a closed standard output still fails. Does
// nothing where descriptors are not the platform's notion.
void hold_closed_standard_descriptors();

}  // namespace brisane::cli
