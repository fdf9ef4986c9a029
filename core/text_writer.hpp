#pragma once
// The one sink that summaries, check texts and batch answers are written through: the
// pieces are appended to a std::string that the caller owns.

#include <cstddef>
#include <string>
#include <string_view>

namespace brisane {

class TextWriter {
  public:
    // Writes after what `out` holds.
    explicit TextWriter(std::string& out) : out_(out), start_(out.size()) {}
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    void put(char c) { out_.push_back(c); }
    void put(std::string_view text) { out_.append(text); }
    void put_blanks(std::size_t count) { out_.append(count, ' '); }

    // The text written since the writer began (or since the last clear()).
    std::string_view written() const { return std::string_view(out_).substr(start_); }
    std::size_t size() const { return out_.size() - start_; }
    // Drops what was written, keeping the string's storage: for a writer that is
    // handed on in parts.
    void clear() { out_.resize(start_); }

  private:
    std::string& out_;
    std::size_t start_;
};

// Every text is written through a writer; these two are its only other forms. What
// `write` writes, as a string of its own:
template <typename Write>
std::string written(Write&& write) {
    std::string out;
    TextWriter writer(out);
    write(writer);
    return out;
}

// and appended to a string that other text is put together in.
template <typename Write>
void append_written(std::string& out, Write&& write) {
    TextWriter writer(out);
    write(writer);
}

}  // namespace brisane
