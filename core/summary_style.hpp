#pragma once
// How a result summary is written: as the text the pages and the report show, or
// already escaped as the inside of a JSON string, so that a batch writes each
// summary once instead of writing and then escaping it. The summaries' own texts
// hold nothing that needs escaping but their line breaks; the names from the
// inputs are escaped like any text.

#include <string>
#include <string_view>

#include "core/text.hpp"
#include "core/text_writer.hpp"

namespace brisane {

struct PlainSummary {
    static constexpr std::string_view kLineBreak = "\n";
    static void name(TextWriter& out, std::string_view text) { out.put(text); }
};

struct JsonSummary {
    static constexpr std::string_view kLineBreak = "\\n";
    static void name(TextWriter& out, std::string_view text) {
        write_json_string_contents(out, text);
    }
};

}  // namespace brisane
