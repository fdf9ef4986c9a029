#pragma once
// The libraries the report opens on first use rather than linking them: the report asks
// before its first call into each, so that a library missing from the system is reported
// by name instead of as the failure of whatever call happened to come first.

#include <variant>

#include "core/outcome.hpp"

namespace brisane {

// libharu: the PDF document itself.
Outcome<std::monostate> libharu_available();

// GNU FriBidi: right-to-left text, only in reports that hold some.
Outcome<std::monostate> fribidi_available();

}  // namespace brisane
