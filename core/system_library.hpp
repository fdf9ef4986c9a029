#pragma once
// A shared library of the system, opened the first time the program calls into it.
//
// A library linked directly is loaded and relocated before main() runs, a cost every
// start pays on the UI thread, although some are needed only by a background task or
// at the user's request. Such a library is opened instead on the first call, with
// every entry point the program uses bound at once: it is then either complete or
// unavailable as a whole, and no stand-in ever calls through a missing entry point.
//
// The name opened is a soname fixed when the program is built, never a path: the
// dynamic linker finds it where it finds the libraries the program links.

#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "core/outcome.hpp"

namespace brisane {

// Looks up the entry points of one opened library by name.
class SymbolBinder {
  public:
    explicit SymbolBinder(void* library) : library_(library) {}

    // Points `slot` at the entry point `name`. The first one missing is remembered,
    // and the library is then given up.
    template <typename Function>
    void bind(const char* name, Function*& slot) {
        slot = reinterpret_cast<Function*>(find(name));
    }

    // Why an entry point could not be bound; empty when every one was.
    const std::string& missing() const { return missing_; }

  private:
    void* find(const char* name);

    void* library_;
    std::string missing_;
};

// Opens `soname` with its symbols kept local, or says "SONAME could not be loaded: REASON".
Outcome<void*> open_system_library(const char* soname);

// Closes a library that is not to be used after all, for `reason`: the failure to report.
Failure give_up_system_library(void* library, const char* soname, const std::string& reason);

// The entry points of one library, a struct of function pointers, bound on first use.
template <typename EntryPoints>
class SystemLibrary {
  public:
    using Bind = void (*)(SymbolBinder&, EntryPoints&);
    // Run once the entry points are bound, e.g. the library's own initialisation;
    // false gives the library up.
    using Start = bool (*)(const EntryPoints&);

    constexpr SystemLibrary(const char* soname, Bind bind, Start start = nullptr)
        : soname_(soname), bind_(bind), start_(start) {}

    // The bound entry points, or why the library cannot be used. The first call, from
    // whichever thread, opens the library; every later one gives the same answer.
    const Outcome<EntryPoints>& entry_points() const {
        std::call_once(once_, [this] { loaded_.emplace(load()); });
        return *loaded_;
    }

    // Whether the library can be used, or why not.
    Outcome<std::monostate> available() const {
        const Outcome<EntryPoints>& loaded = entry_points();
        if (!loaded) return loaded.failure();
        return std::monostate{};
    }

    // The answer of one entry point, or `unavailable` without the library.
    template <typename Result, typename... Params, typename... Args>
    Result call(Result (*EntryPoints::*entry)(Params...), std::type_identity_t<Result> unavailable,
                Args... args) const {
        const Outcome<EntryPoints>& loaded = entry_points();
        return loaded ? ((*loaded).*entry)(args...) : unavailable;
    }

    // The same for an entry point with a variable argument list.
    template <typename Result, typename... Params, typename... Args>
    Result call(Result (*EntryPoints::*entry)(Params..., ...),
                std::type_identity_t<Result> unavailable, Args... args) const {
        const Outcome<EntryPoints>& loaded = entry_points();
        return loaded ? ((*loaded).*entry)(args...) : unavailable;
    }

    // An entry point that answers a text; without the library, the reason it could not
    // be loaded, a text that lasts as long as the program.
    template <typename... Params, typename... Args>
    const char* describe(const char* (*EntryPoints::*entry)(Params...), Args... args) const {
        const Outcome<EntryPoints>& loaded = entry_points();
        return loaded ? ((*loaded).*entry)(args...) : loaded.message().c_str();
    }

    // One entry point that answers nothing; without the library, nothing is done.
    template <typename... Params, typename... Args>
    void run(void (*EntryPoints::*entry)(Params...), Args... args) const {
        const Outcome<EntryPoints>& loaded = entry_points();
        if (loaded) ((*loaded).*entry)(args...);
    }

  private:
    Outcome<EntryPoints> load() const {
        const Outcome<void*> opened = open_system_library(soname_);
        if (!opened) return opened.failure();
        SymbolBinder binder(*opened);
        EntryPoints found{};
        bind_(binder, found);
        if (!binder.missing().empty()) {
            return give_up_system_library(*opened, soname_, binder.missing());
        }
        if (start_ != nullptr && !start_(found)) {
            return give_up_system_library(*opened, soname_, "its initialisation failed");
        }
        return found;
    }

    const char* soname_;
    Bind bind_;
    Start start_;
    mutable std::once_flag once_;
    mutable std::optional<Outcome<EntryPoints>> loaded_;
};

}  // namespace brisane

// A stand-in is hidden: in a program that also links the library itself, the library's
// own callers must reach the library, never the stand-in.
#define BRISANE_STAND_IN __attribute__((visibility("hidden")))

// The entry points of a library are listed once, as X(name) for each name the program
// calls; these make the struct member and the binding of each.
#define BRISANE_ENTRY_POINT_SLOT(name) decltype(&::name) name = nullptr;
#define BRISANE_BIND_ENTRY_POINT(name) binder.bind(#name, entry_points.name);

// `struct Type` with a slot for each entry point of ENTRY_POINTS (an X-list as above),
// and `library`, the library `soname` whose entry points are bound into it on first use;
// a start function, if given, runs once they are.
#define BRISANE_SYSTEM_LIBRARY(Type, library, ENTRY_POINTS, soname, ...)     \
    struct Type {                                                            \
        ENTRY_POINTS(BRISANE_ENTRY_POINT_SLOT)                               \
    };                                                                       \
    void bind_##library(brisane::SymbolBinder& binder, Type& entry_points) { \
        ENTRY_POINTS(BRISANE_BIND_ENTRY_POINT)                               \
    }                                                                        \
    constinit const brisane::SystemLibrary<Type> library(                    \
        soname, bind_##library __VA_OPT__(, ) __VA_ARGS__)
