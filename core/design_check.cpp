#include "core/design_check.hpp"

#include <cstring>

#include "core/number.hpp"

namespace brisane {

std::string_view level_name(CheckLevel level) {
    switch (level) {
        case CheckLevel::ok:
            return "ok";
        case CheckLevel::note:
            return "note";
        case CheckLevel::warning:
            return "warning";
    }
    return "warning";
}

std::string_view level_word(CheckLevel level) {
    switch (level) {
        case CheckLevel::ok:
            return "OK";
        case CheckLevel::note:
            return "Note";
        case CheckLevel::warning:
            return "Warning";
    }
    return "Warning";
}

namespace {

struct FigureText {
    double value;
    int decimals;
    unsigned char length;  // 0: the slot is empty
    char text[23];
};

}  // namespace

void append_table_figure(std::string& out, double value, int decimals) {
    // A handful of slots: the tables hold a few dozen values, a calculation uses a few.
    constexpr std::size_t kSlots = 32;
    thread_local FigureText cache[kSlots] = {};
    thread_local std::size_t next = 0;
    for (const FigureText& slot : cache) {
        if (slot.length != 0 && slot.decimals == decimals &&
            std::memcmp(&slot.value, &value, sizeof value) == 0) {
            out.append(slot.text, slot.length);
            return;
        }
    }
    const std::size_t start = out.size();
    append_fixed(out, value, decimals);
    const std::size_t length = out.size() - start;
    if (length >= sizeof FigureText{}.text) return;  // too long to keep; never for a table value
    FigureText& slot = cache[next];
    next = (next + 1) % kSlots;
    slot.value = value;
    slot.decimals = decimals;
    slot.length = static_cast<unsigned char>(length);
    std::memcpy(slot.text, out.data() + start, length);
}

std::string DesignCheck::text() const {
    std::string out;
    append_text(out);
    return out;
}

void DesignCheck::append_text(std::string& out) const {
    if (writer != nullptr) writer(out, *this);
}

}  // namespace brisane
