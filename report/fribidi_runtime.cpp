// GNU FriBidi, loaded the first time a report holds right-to-left text.
//
// Only reports with Hebrew or Arabic text use it, so it is not linked: these definitions
// stand in for the entry points the program calls and open the system's FriBidi on the
// first of them. Without it nothing is resolved, joined or reordered; the report asks
// first (report/report_libraries.hpp) and fails by name instead.

#include <fribidi.h>

#include "core/system_library.hpp"
#include "report/report_libraries.hpp"

namespace {

// clang-format off
#define BRISANE_FRIBIDI(X)                      \
    X(fribidi_get_bidi_type)                    \
    X(fribidi_get_bidi_types)                   \
    X(fribidi_get_bracket_types)                \
    X(fribidi_get_par_embedding_levels_ex)      \
    X(fribidi_get_par_direction)                \
    X(fribidi_get_joining_types)                \
    X(fribidi_join_arabic)                      \
    X(fribidi_shape)                            \
    X(fribidi_reorder_line)
// clang-format on

BRISANE_SYSTEM_LIBRARY(Fribidi, fribidi, BRISANE_FRIBIDI, BRISANE_FRIBIDI_SONAME);

// FriBidi's own answer for a paragraph or line it could not resolve.
constexpr FriBidiLevel kUnresolved = 0;

}  // namespace

namespace brisane {

Outcome<std::monostate> fribidi_available() {
    return fribidi.available();
}

}  // namespace brisane

extern "C" {

BRISANE_STAND_IN FriBidiCharType fribidi_get_bidi_type(FriBidiChar ch) {
    return fribidi.call(&Fribidi::fribidi_get_bidi_type, FRIBIDI_TYPE_ON, ch);
}

BRISANE_STAND_IN void fribidi_get_bidi_types(const FriBidiChar* str, const FriBidiStrIndex len,
                                             FriBidiCharType* btypes) {
    fribidi.run(&Fribidi::fribidi_get_bidi_types, str, len, btypes);
}

BRISANE_STAND_IN void fribidi_get_bracket_types(const FriBidiChar* str, const FriBidiStrIndex len,
                                                const FriBidiCharType* types,
                                                FriBidiBracketType* btypes) {
    fribidi.run(&Fribidi::fribidi_get_bracket_types, str, len, types, btypes);
}

BRISANE_STAND_IN FriBidiLevel fribidi_get_par_embedding_levels_ex(
    const FriBidiCharType* bidi_types, const FriBidiBracketType* bracket_types,
    const FriBidiStrIndex len, FriBidiParType* pbase_dir, FriBidiLevel* embedding_levels) {
    return fribidi.call(&Fribidi::fribidi_get_par_embedding_levels_ex, kUnresolved, bidi_types,
                        bracket_types, len, pbase_dir, embedding_levels);
}

BRISANE_STAND_IN FriBidiParType fribidi_get_par_direction(const FriBidiCharType* bidi_types,
                                                          const FriBidiStrIndex len) {
    return fribidi.call(&Fribidi::fribidi_get_par_direction, FRIBIDI_PAR_ON, bidi_types, len);
}

BRISANE_STAND_IN void fribidi_get_joining_types(const FriBidiChar* str, const FriBidiStrIndex len,
                                                FriBidiJoiningType* jtypes) {
    fribidi.run(&Fribidi::fribidi_get_joining_types, str, len, jtypes);
}

BRISANE_STAND_IN void fribidi_join_arabic(const FriBidiCharType* bidi_types,
                                          const FriBidiStrIndex len,
                                          const FriBidiLevel* embedding_levels,
                                          FriBidiArabicProp* ar_props) {
    fribidi.run(&Fribidi::fribidi_join_arabic, bidi_types, len, embedding_levels, ar_props);
}

BRISANE_STAND_IN void fribidi_shape(FriBidiFlags flags, const FriBidiLevel* embedding_levels,
                                    const FriBidiStrIndex len, FriBidiArabicProp* ar_props,
                                    FriBidiChar* str) {
    fribidi.run(&Fribidi::fribidi_shape, flags, embedding_levels, len, ar_props, str);
}

BRISANE_STAND_IN FriBidiLevel fribidi_reorder_line(
    FriBidiFlags flags, const FriBidiCharType* bidi_types, const FriBidiStrIndex len,
    const FriBidiStrIndex off, const FriBidiParType base_dir, FriBidiLevel* embedding_levels,
    FriBidiChar* visual_str, FriBidiStrIndex* map) {
    return fribidi.call(&Fribidi::fribidi_reorder_line, kUnresolved, flags, bidi_types, len, off,
                        base_dir, embedding_levels, visual_str, map);
}

}  // extern "C"
