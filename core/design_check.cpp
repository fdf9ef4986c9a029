#include "core/design_check.hpp"

#include "core/text_writer.hpp"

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

std::string DesignCheck::text() const {
    std::string out;
    append_text(out);
    return out;
}

void DesignCheck::append_text(std::string& out) const {
    TextWriter text(out);
    write_text(text);
}

void DesignCheck::write_text(TextWriter& out) const {
    if (writer != nullptr) writer(out, *this);
}

}  // namespace brisane
