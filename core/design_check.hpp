#pragma once
// A design check: what a calculation's figures mean against the limits of its
// standard, beside the result summary. A check holds the numbers its one-line
// text states; the text is written only where it is shown, so that evaluating
// the checks costs a calculation next to nothing.

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace brisane {

enum class CheckLevel : unsigned char { ok, note, warning };

// "ok", "note", "warning": the level as data (JSON, batch answers).
std::string_view level_name(CheckLevel level);
// "OK", "Note", "Warning": the level as a reader sees it (window, report, text output).
std::string_view level_word(CheckLevel level);

class TextWriter;
struct DesignCheck;
using CheckTextWriter = void (*)(TextWriter& out, const DesignCheck& check);

struct DesignCheck {
    std::string_view code;  // e.g. "peak-concentration"; static text
    CheckLevel level;
    std::optional<double> value;  // the check's own number, where it has one
    // What the text states. `subject` names static text (an agent, a hazard
    // label); `form` picks among the check's wordings.
    std::array<double, 6> figures;
    std::string_view subject;
    int form;
    CheckTextWriter writer;

    // The one-line text: the numbers with two decimals and the rule.
    std::string text() const;
    void append_text(std::string& out) const;
    void write_text(TextWriter& out) const;
};

// The checks of one calculation, in their order. A calculation has at most a
// handful, so they live inline: no allocation, trivially copied.
class DesignChecks {
  public:
    static constexpr std::size_t kCapacity = 6;

    DesignChecks() = default;
    // Copies the checks made, not the whole capacity: results are handed on by value.
    DesignChecks(const DesignChecks& other) : size_(other.size_) {
        std::copy_n(other.items_.data(), size_, items_.data());
    }
    DesignChecks& operator=(const DesignChecks& other) {
        size_ = other.size_;
        std::copy_n(other.items_.data(), size_, items_.data());
        return *this;
    }

    // Appends a check and returns it for its figures, subject and form. Built in
    // place: the checks run with every calculation and must cost next to nothing.
    DesignCheck& add(std::string_view code, CheckLevel level, CheckTextWriter writer,
                     std::optional<double> value = std::nullopt) {
        // No calculation makes more than kCapacity checks; the last slot is reused
        // rather than writing past the end.
        DesignCheck& check = items_[size_ < kCapacity ? size_++ : kCapacity - 1];
        check.code = code;
        check.level = level;
        check.value = value;
        check.figures = {};
        check.subject = {};
        check.form = 0;
        check.writer = writer;
        return check;
    }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const DesignCheck& operator[](std::size_t i) const { return items_[i]; }
    const DesignCheck* begin() const { return items_.data(); }
    const DesignCheck* end() const { return items_.data() + size_; }
    void clear() { size_ = 0; }

  private:
    std::array<DesignCheck, kCapacity> items_;  // only the first size_ are set
    std::size_t size_ = 0;
};

}  // namespace brisane
