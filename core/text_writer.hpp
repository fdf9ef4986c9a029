#pragma once
// Writes text through a raw pointer into a std::string. Summaries, check texts and
// batch answers are dozens of short pieces each; std::string::append checks its
// capacity, calls memmove and ends the text with a NUL for every one of them.
// Here a piece of known length is a few moves, and the string only grows, rarely,
// when the room made for it runs out.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace brisane {

class TextWriter {
  public:
    // Writes after what `out` holds. Until finish() (or the writer's end) the
    // string is longer than the text written: its tail is room still unused.
    explicit TextWriter(std::string& out) : out_(out), start_(out.size()) {
        cursor_ = limit_ = out_.data() + start_;
    }
    ~TextWriter() { finish(); }
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    // At least `count` bytes to write at the returned position, then advance().
    char* room(std::size_t count) {
        if (static_cast<std::size_t>(limit_ - cursor_) < count) grow(count);
        return cursor_;
    }
    void advance(char* end) { cursor_ = end; }

    void put(char c) {
        *room(1) = c;
        ++cursor_;
    }
    // Inline, so that for a literal the length is a constant and the copy a few moves.
    void put(std::string_view text) {
        std::memcpy(room(text.size()), text.data(), text.size());
        cursor_ += text.size();
    }

    // The text written since the writer began (or since the last clear()).
    std::string_view written() const {
        return {out_.data() + start_, static_cast<std::size_t>(cursor_ - (out_.data() + start_))};
    }
    std::size_t size() const { return written().size(); }
    // Drops what was written, keeping the room: for a writer that is handed on in parts.
    void clear() { cursor_ = out_.data() + start_; }
    // Cuts the string to what was written. The writer may go on writing after it.
    void finish() {
        out_.resize(static_cast<std::size_t>(cursor_ - out_.data()));
        limit_ = cursor_ = out_.data() + out_.size();
    }

  private:
    void grow(std::size_t count);

    std::string& out_;
    std::size_t start_;
    char* cursor_;
    char* limit_;
};

}  // namespace brisane
