// libharu, loaded the first time a report is written.
//
// Only the report export uses it, so it is not linked: these definitions stand in for the
// entry points the program calls and open the system's libharu on the first of them,
// HPDF_New. Without it no document is made, and every other entry point answers that
// there is none.

#include <hpdf.h>
#include <hpdf_fontdef.h>
#include <hpdf_streams.h>

#include "core/system_library.hpp"
#include "report/report_libraries.hpp"

namespace {

// clang-format off
#define BRISANE_LIBHARU(X)          \
    X(HPDF_New)                     \
    X(HPDF_Free)                    \
    X(HPDF_ResetError)              \
    X(HPDF_SetCompressionMode)      \
    X(HPDF_SetInfoAttr)             \
    X(HPDF_UseUTFEncodings)         \
    X(HPDF_SaveToStream)            \
    X(HPDF_GetStreamSize)           \
    X(HPDF_ReadFromStream)          \
    X(HPDF_AddPage)                 \
    X(HPDF_GetFont)                 \
    X(HPDF_GetFontDef)              \
    X(HPDF_LoadTTFontFromFile)      \
    X(HPDF_Font_TextWidth)          \
    X(HPDF_TTFontDef_GetGlyphid)    \
    X(HPDF_TTFontDef_GetCharWidth)  \
    X(HPDF_Stream_Read)             \
    X(HPDF_Stream_Seek)             \
    X(HPDF_LoadRawImageFromMem)     \
    X(HPDF_Image_AddSMask)          \
    X(HPDF_Image_GetWidth)          \
    X(HPDF_Image_GetHeight)         \
    X(HPDF_Page_SetWidth)           \
    X(HPDF_Page_SetHeight)          \
    X(HPDF_Page_GSave)              \
    X(HPDF_Page_GRestore)           \
    X(HPDF_Page_SetLineWidth)       \
    X(HPDF_Page_SetRGBFill)         \
    X(HPDF_Page_SetRGBStroke)       \
    X(HPDF_Page_MoveTo)             \
    X(HPDF_Page_LineTo)             \
    X(HPDF_Page_Rectangle)          \
    X(HPDF_Page_Fill)               \
    X(HPDF_Page_Stroke)             \
    X(HPDF_Page_DrawImage)          \
    X(HPDF_Page_BeginText)          \
    X(HPDF_Page_EndText)            \
    X(HPDF_Page_SetFontAndSize)     \
    X(HPDF_Page_TextOut)            \
    X(HPDF_Page_ShowText)
// clang-format on

BRISANE_SYSTEM_LIBRARY(Libharu, libharu, BRISANE_LIBHARU, BRISANE_LIBHARU_SONAME);

// libharu's own answer for a call on a document that does not exist.
constexpr HPDF_STATUS kNoDocument = HPDF_INVALID_DOCUMENT;

}  // namespace

namespace brisane {

// Success carries no value; a failure can say why the library did not open, where
// PdfDocument::failure() knows only that no document was created.
Outcome<std::monostate> libharu_available() {
    return libharu.available();
}

}  // namespace brisane

extern "C" {

// The second argument of call is the answer given without the library. Here it is null, which
// makes PdfDocument::failed() true from the start, so the report builders return before they draw.
BRISANE_STAND_IN HPDF_Doc HPDF_New(HPDF_Error_Handler user_error_fn, void* user_data) {
    return libharu.call(&Libharu::HPDF_New, nullptr, user_error_fn, user_data);
}

// PdfDocument names this function as its unique_ptr deleter. A unique_ptr skips its deleter for
// null, so a document that was never made does not come through here.
BRISANE_STAND_IN void HPDF_Free(HPDF_Doc pdf) {
    libharu.run(&Libharu::HPDF_Free, pdf);
}

// Clears only the error state inside the library's document. PdfDocument::forgiving also clears
// its own record, since failed() reads that one.
BRISANE_STAND_IN void HPDF_ResetError(HPDF_Doc pdf) {
    libharu.run(&Libharu::HPDF_ResetError, pdf);
}

// The page writer ignores statuses like this one: the library's errors reach it through the
// handler given to HPDF_New.
BRISANE_STAND_IN HPDF_STATUS HPDF_SetCompressionMode(HPDF_Doc pdf, HPDF_UINT mode) {
    return libharu.call(&Libharu::HPDF_SetCompressionMode, kNoDocument, pdf, mode);
}

BRISANE_STAND_IN HPDF_STATUS HPDF_SetInfoAttr(HPDF_Doc pdf, HPDF_InfoType type, const char* value) {
    return libharu.call(&Libharu::HPDF_SetInfoAttr, kNoDocument, pdf, type, value);
}

// Has to be called on a document before a font is requested from it with the "UTF-8" encoding.
BRISANE_STAND_IN HPDF_STATUS HPDF_UseUTFEncodings(HPDF_Doc pdf) {
    return libharu.call(&Libharu::HPDF_UseUTFEncodings, kNoDocument, pdf);
}

// Writes the document into a stream in memory, which HPDF_GetStreamSize and HPDF_ReadFromStream
// then work on, so it comes before both.
BRISANE_STAND_IN HPDF_STATUS HPDF_SaveToStream(HPDF_Doc pdf) {
    return libharu.call(&Libharu::HPDF_SaveToStream, kNoDocument, pdf);
}

BRISANE_STAND_IN HPDF_UINT32 HPDF_GetStreamSize(HPDF_Doc pdf) {
    return libharu.call(&Libharu::HPDF_GetStreamSize, 0, pdf);
}

// `size` is read as the room in `buf` and overwritten with the count delivered.
BRISANE_STAND_IN HPDF_STATUS HPDF_ReadFromStream(HPDF_Doc pdf, HPDF_BYTE* buf, HPDF_UINT32* size) {
    return libharu.call(&Libharu::HPDF_ReadFromStream, kNoDocument, pdf, buf, size);
}

// Null also stands for "no page" in the page writer, which skips its own page calls for it while
// the layout runs on.
BRISANE_STAND_IN HPDF_Page HPDF_AddPage(HPDF_Doc pdf) {
    return libharu.call(&Libharu::HPDF_AddPage, nullptr, pdf);
}

// For a TrueType font, `font_name` is the name that HPDF_LoadTTFontFromFile returned, not the
// file's path.
BRISANE_STAND_IN HPDF_Font HPDF_GetFont(HPDF_Doc pdf, const char* font_name,
                                        const char* encoding_name) {
    return libharu.call(&Libharu::HPDF_GetFont, nullptr, pdf, font_name, encoding_name);
}

BRISANE_STAND_IN HPDF_FontDef HPDF_GetFontDef(HPDF_Doc pdf, const char* font_name) {
    return libharu.call(&Libharu::HPDF_GetFontDef, nullptr, pdf, font_name);
}

// The returned name belongs to the document, so it must not be freed or used after HPDF_Free.
BRISANE_STAND_IN const char* HPDF_LoadTTFontFromFile(HPDF_Doc pdf, const char* file_name,
                                                     HPDF_BOOL embedding) {
    return libharu.call(&Libharu::HPDF_LoadTTFontFromFile, nullptr, pdf, file_name, embedding);
}

// The fallback is a struct with its counts and width at zero. Widths are in thousandths of the
// font size: 2500 at size 10 is 25 points.
BRISANE_STAND_IN HPDF_TextWidth HPDF_Font_TextWidth(HPDF_Font font, const HPDF_BYTE* text,
                                                    HPDF_UINT len) {
    return libharu.call(&Libharu::HPDF_Font_TextWidth, HPDF_TextWidth{}, font, text, len);
}

// Glyph 0 is TrueType's missing glyph, so the fallback reads as "not in this font". The code point
// has 16 bits: U+1F600 would arrive as 0xF600, so callers must keep to U+FFFF and below.
BRISANE_STAND_IN HPDF_UINT16 HPDF_TTFontDef_GetGlyphid(HPDF_FontDef fontdef, HPDF_UINT16 unicode) {
    return libharu.call(&Libharu::HPDF_TTFontDef_GetGlyphid, 0, fontdef, unicode);
}

// The width is for the bare character, in thousandths of the font size, and takes the same 16-bit
// code point.
BRISANE_STAND_IN HPDF_INT16 HPDF_TTFontDef_GetCharWidth(HPDF_FontDef fontdef, HPDF_UINT16 unicode) {
    return libharu.call(&Libharu::HPDF_TTFontDef_GetCharWidth, 0, fontdef, unicode);
}

// `size` works both ways here too: bytes wanted on entry, bytes read on return.
BRISANE_STAND_IN HPDF_STATUS HPDF_Stream_Read(HPDF_Stream stream, HPDF_BYTE* ptr, HPDF_UINT* size) {
    return libharu.call(&Libharu::HPDF_Stream_Read, kNoDocument, stream, ptr, size);
}

// `mode` chooses what `pos` counts from; it is signed, so a relative seek can go backwards.
BRISANE_STAND_IN HPDF_STATUS HPDF_Stream_Seek(HPDF_Stream stream, HPDF_INT pos,
                                              HPDF_WhenceMode mode) {
    return libharu.call(&Libharu::HPDF_Stream_Seek, kNoDocument, stream, pos, mode);
}

// No length is passed, so `buf` must hold what the dimensions imply: at 8 bits, a 10 x 4 image
// takes 120 bytes in RGB and 40 in grey.
BRISANE_STAND_IN HPDF_Image HPDF_LoadRawImageFromMem(HPDF_Doc pdf, const HPDF_BYTE* buf,
                                                     HPDF_UINT width, HPDF_UINT height,
                                                     HPDF_ColorSpace color_space,
                                                     HPDF_UINT bits_per_component) {
    return libharu.call(&Libharu::HPDF_LoadRawImageFromMem, nullptr, pdf, buf, width, height,
                        color_space, bits_per_component);
}

// Both arguments have the same type, so the compiler does not notice a swap: the colour image
// comes first, its grey mask second.
BRISANE_STAND_IN HPDF_STATUS HPDF_Image_AddSMask(HPDF_Image image, HPDF_Image smask) {
    return libharu.call(&Libharu::HPDF_Image_AddSMask, kNoDocument, image, smask);
}

// In pixels. draw_logo returns on a zero width or height before it divides by them.
BRISANE_STAND_IN HPDF_UINT HPDF_Image_GetWidth(HPDF_Image image) {
    return libharu.call(&Libharu::HPDF_Image_GetWidth, 0, image);
}

BRISANE_STAND_IN HPDF_UINT HPDF_Image_GetHeight(HPDF_Image image) {
    return libharu.call(&Libharu::HPDF_Image_GetHeight, 0, image);
}

// In points, as a single-precision HPDF_REAL, so the layout's doubles are narrowed on the way in.
BRISANE_STAND_IN HPDF_STATUS HPDF_Page_SetWidth(HPDF_Page page, HPDF_REAL value) {
    return libharu.call(&Libharu::HPDF_Page_SetWidth, kNoDocument, page, value);
}

BRISANE_STAND_IN HPDF_STATUS HPDF_Page_SetHeight(HPDF_Page page, HPDF_REAL value) {
    return libharu.call(&Libharu::HPDF_Page_SetHeight, kNoDocument, page, value);
}

// Each save needs its HPDF_Page_GRestore on the same page; SavedGraphicsState pairs them.
BRISANE_STAND_IN HPDF_STATUS HPDF_Page_GSave(HPDF_Page page) {
    return libharu.call(&Libharu::HPDF_Page_GSave, kNoDocument, page);
}

// Brings back colours and line width together, which is how a table row's grey stroke ends with
// the row.
BRISANE_STAND_IN HPDF_STATUS HPDF_Page_GRestore(HPDF_Page page) {
    return libharu.call(&Libharu::HPDF_Page_GRestore, kNoDocument, page);
}

// The width in force when a path is stroked counts, so it is set before HPDF_Page_Stroke.
BRISANE_STAND_IN HPDF_STATUS HPDF_Page_SetLineWidth(HPDF_Page page, HPDF_REAL line_width) {
    return libharu.call(&Libharu::HPDF_Page_SetLineWidth, kNoDocument, page, line_width);
}

// Components run from 0 to 1: 245 of 255 is about 0.961. Text is painted in the fill colour as
// well, which is why a shaded row sets black again before its text.
BRISANE_STAND_IN HPDF_STATUS HPDF_Page_SetRGBFill(HPDF_Page page, HPDF_REAL r, HPDF_REAL g,
                                                  HPDF_REAL b) {
    return libharu.call(&Libharu::HPDF_Page_SetRGBFill, kNoDocument, page, r, g, b);
}

// Applies to stroked lines and leaves filled text as it is.
BRISANE_STAND_IN HPDF_STATUS HPDF_Page_SetRGBStroke(HPDF_Page page, HPDF_REAL r, HPDF_REAL g,
                                                    HPDF_REAL b) {
    return libharu.call(&Libharu::HPDF_Page_SetRGBStroke, kNoDocument, page, r, g, b);
}

// Starts a path. Until that path is painted, libharu refuses text and state changes on the page,
// so colours and widths come first.
BRISANE_STAND_IN HPDF_STATUS HPDF_Page_MoveTo(HPDF_Page page, HPDF_REAL x, HPDF_REAL y) {
    return libharu.call(&Libharu::HPDF_Page_MoveTo, kNoDocument, page, x, y);
}

// Extends the path from the current point, so it needs an HPDF_Page_MoveTo before it.
BRISANE_STAND_IN HPDF_STATUS HPDF_Page_LineTo(HPDF_Page page, HPDF_REAL x, HPDF_REAL y) {
    return libharu.call(&Libharu::HPDF_Page_LineTo, kNoDocument, page, x, y);
}

// (x, y) is the lower left corner, as y grows upwards in PDF. Rectangles add up in one path, so a
// table row outlines its cells with a single stroke.
BRISANE_STAND_IN HPDF_STATUS HPDF_Page_Rectangle(HPDF_Page page, HPDF_REAL x, HPDF_REAL y,
                                                 HPDF_REAL width, HPDF_REAL height) {
    return libharu.call(&Libharu::HPDF_Page_Rectangle, kNoDocument, page, x, y, width, height);
}

// Painting uses the path up: a row that is both shaded and outlined adds its rectangles again for
// the stroke.
BRISANE_STAND_IN HPDF_STATUS HPDF_Page_Fill(HPDF_Page page) {
    return libharu.call(&Libharu::HPDF_Page_Fill, kNoDocument, page);
}

BRISANE_STAND_IN HPDF_STATUS HPDF_Page_Stroke(HPDF_Page page) {
    return libharu.call(&Libharu::HPDF_Page_Stroke, kNoDocument, page);
}

// Width and height are the size on the page in points, not pixels: a 700 x 350 logo in the 70
// point box is drawn at 70 x 35.
BRISANE_STAND_IN HPDF_STATUS HPDF_Page_DrawImage(HPDF_Page page, HPDF_Image image, HPDF_REAL x,
                                                 HPDF_REAL y, HPDF_REAL width, HPDF_REAL height) {
    return libharu.call(&Libharu::HPDF_Page_DrawImage, kNoDocument, page, image, x, y, width,
                        height);
}

// HPDF_Page_TextOut and HPDF_Page_ShowText are valid only between this and HPDF_Page_EndText; path
// drawing has to stay outside the pair.
BRISANE_STAND_IN HPDF_STATUS HPDF_Page_BeginText(HPDF_Page page) {
    return libharu.call(&Libharu::HPDF_Page_BeginText, kNoDocument, page);
}

BRISANE_STAND_IN HPDF_STATUS HPDF_Page_EndText(HPDF_Page page) {
    return libharu.call(&Libharu::HPDF_Page_EndText, kNoDocument, page);
}

// A page starts without a font, so this precedes its first text.
BRISANE_STAND_IN HPDF_STATUS HPDF_Page_SetFontAndSize(HPDF_Page page, HPDF_Font font,
                                                      HPDF_REAL size) {
    return libharu.call(&Libharu::HPDF_Page_SetFontAndSize, kNoDocument, page, font, size);
}

// `text` ends at its first NUL and is read in the current font's encoding, not necessarily UTF-8.
BRISANE_STAND_IN HPDF_STATUS HPDF_Page_TextOut(HPDF_Page page, HPDF_REAL xpos, HPDF_REAL ypos,
                                               const char* text) {
    return libharu.call(&Libharu::HPDF_Page_TextOut, kNoDocument, page, xpos, ypos, text);
}

// Takes no position: it goes on from where the last text ended, so consecutive calls join up on
// one line.
BRISANE_STAND_IN HPDF_STATUS HPDF_Page_ShowText(HPDF_Page page, const char* text) {
    return libharu.call(&Libharu::HPDF_Page_ShowText, kNoDocument, page, text);
}

}  // extern "C"
