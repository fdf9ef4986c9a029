/*
 * Holds one libharu document beside a record of the first error the library reports, and turns the
 * finished document into bytes. libharu calls on_error with the address of that record, and
 * failed() reads it, so a caller can make a run of calls and check once instead of testing each
 * status. serialise belongs at the end, when all drawing is done.
 */
#include "report/hpdf_document.hpp"

#include <cstdio>

namespace brisane {
namespace {

std::string describe(HPDF_STATUS code, HPDF_STATUS detail) {
    switch (code) {
        case HPDF_FAILD_TO_ALLOC_MEM:
            return "out of memory while building the PDF document";
        case HPDF_INVALID_FONT_NAME:
            return "a standard font is not available";
        case HPDF_STRING_OUT_OF_RANGE:
            return "a text is too long for the PDF document";
        default:
            break;
    }
    char text[96];
    std::snprintf(text, sizeof text, "PDF library error 0x%04X (detail %u)",
                  static_cast<unsigned>(code), static_cast<unsigned>(detail));
    return text;
}

}  // namespace

// errors_ is declared ahead of doc_, so the record exists before the library receives its address
// and is still there while HPDF_Free runs.
PdfDocument::PdfDocument()
    : errors_(std::make_unique<Errors>()), doc_(HPDF_New(&on_error, errors_.get()), &HPDF_Free) {}

void PdfDocument::on_error(HPDF_STATUS code, HPDF_STATUS detail, void* user_data) noexcept {
    auto* errors = static_cast<Errors*>(user_data);
    // The first error explains the rest, which usually follow from it.
    if (errors->code == HPDF_OK) *errors = {code, detail};
}

Failure PdfDocument::failure() const {
    // stop() stores a failure only while nothing else has failed, so a stored one precedes any
    // library error and wins.
    if (stopped_) return *stopped_;
    if (!doc_) return Failure{"the PDF document cannot be created"};
    return Failure{describe(errors_->code, errors_->detail)};
}

Outcome<std::string> PdfDocument::serialise() {
    if (!failed()) HPDF_SaveToStream(doc_.get());
    if (failed()) return failure();
    std::string bytes(HPDF_GetStreamSize(doc_.get()), '\0');
    // Goes in as the buffer's capacity and comes back as the number of bytes read, to which the
    // string is then cut.
    auto size = static_cast<HPDF_UINT32>(bytes.size());
    HPDF_ReadFromStream(doc_.get(), reinterpret_cast<HPDF_BYTE*>(bytes.data()), &size);
    if (failed()) return failure();
    bytes.resize(size);
    return bytes;
}

}  // namespace brisane
