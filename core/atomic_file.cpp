// The one atomic writer: a fresh file beside the target, written, flushed, and put in the
// target's place, through the two calls each system gives it (atomic_file_destination.hpp).

#include "core/atomic_file.hpp"

#include <memory>
#include <string>

#include "core/atomic_file_destination.hpp"

namespace brisane {
namespace {

using atomic_file_detail::Destination;
using atomic_file_detail::Existing;
using atomic_file_detail::FreshFile;

namespace fs = std::filesystem;

Outcome<std::monostate> write_atomically(const fs::path& target, std::string_view bytes,
                                         fs::perms perms, Existing existing) {
    Destination to{target, target};
    if (target.native().find(fs::path::value_type{}) != fs::path::string_type::npos)
        return to.failed("cannot write", "the file name holds a NUL byte");
    std::unique_ptr<FreshFile> fresh;
    if (auto made = atomic_file_detail::make_fresh_file(to, existing, perms, fresh); !made)
        return made;
    // Until the fresh file has taken the target's name, a failure leaves the target as it was.
    if (!fresh->write(bytes) || !fresh->finish()) {
        const std::string why = fresh->reason();
        fresh->discard();
        return to.failed("cannot write", why);
    }
    return atomic_file_detail::replace_with_fresh_file(to, *fresh, existing);
}

}  // namespace

Outcome<std::monostate> replace_file(const fs::path& target, std::string_view bytes,
                                     fs::perms new_file_perms) {
    return write_atomically(target, bytes, new_file_perms, Existing::replace);
}

Outcome<std::monostate> create_new_file(const fs::path& target, std::string_view bytes,
                                        fs::perms perms) {
    return write_atomically(target, bytes, perms, Existing::refuse);
}

}  // namespace brisane
