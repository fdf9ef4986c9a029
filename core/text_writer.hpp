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
    // string is longer than the text written: its tail is room still unused, and
    // nothing else may change the string while the writer holds pointers into it.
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
    // Names and words of varying length, a few dozen bytes, are copied here too
    // rather than by a call.
    void put(std::string_view text) {
        const std::size_t n = text.size();
        char* to = room(n);
        const char* from = text.data();
        if (n > 32)
            std::memcpy(to, from, n);
        else if (n >= 16)
            copy_both_ends<16>(to, from, n);
        else if (n >= 8)
            copy_both_ends<8>(to, from, n);
        else if (n >= 4)
            copy_both_ends<4>(to, from, n);
        else
            for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
        cursor_ += n;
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
    // `n` bytes, kWidth to 2·kWidth of them, as two copies of kWidth that overlap
    // in the middle: never a byte outside either text.
    template <std::size_t kWidth>
    static void copy_both_ends(char* to, const char* from, std::size_t n) {
        char head[kWidth], tail[kWidth];
        std::memcpy(head, from, kWidth);
        std::memcpy(tail, from + n - kWidth, kWidth);
        std::memcpy(to, head, kWidth);
        std::memcpy(to + n - kWidth, tail, kWidth);
    }
    void grow(std::size_t count);

    std::string& out_;
    std::size_t start_;
    char* cursor_;
    char* limit_;
};

// Every text is written through a writer; these two are its only other forms. What
// `write` writes, as a string of its own:
template <typename Write>
std::string written(Write&& write) {
    std::string out;
    {
        TextWriter writer(out);
        write(writer);
    }
    return out;
}

// and appended to a string that other text is put together in.
template <typename Write>
void append_written(std::string& out, Write&& write) {
    TextWriter writer(out);
    write(writer);
}

}  // namespace brisane
