#pragma once
// The libraries the update opens on first use rather than linking them: each subsystem
// asks before its first call, so that a library missing from the system is reported
// by name instead of as the failure of whatever call happened to come first.

#include <variant>

#include "core/outcome.hpp"

namespace brisane {

// libcrypto: the manifest's signature and the package's digest.
Outcome<std::monostate> libcrypto_available();

// libzip: unpacking the package.
Outcome<std::monostate> libzip_available();

}  // namespace brisane
