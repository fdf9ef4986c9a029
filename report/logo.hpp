#pragma once
// The header logo: a PNG read with its transparency, or nothing at all.

#include <hpdf.h>

#include <string>

#include "report/hpdf_document.hpp"

namespace brisane {

// The logo as an image of `doc` with its alpha channel as a soft mask, or nullptr when the
// file is missing, unreadable, not a PNG or too large; such a failure leaves `doc` usable.
HPDF_Image load_logo(PdfDocument& doc, const std::string& path);

}  // namespace brisane
