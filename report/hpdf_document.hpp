#pragma once
// Ownership of one libharu document, with the library's error callback turned into a
// recorded failure that the caller checks: nothing may unwind through the C library.

#include <hpdf.h>

#include <memory>
#include <optional>
#include <string>

#include "core/outcome.hpp"

namespace brisane {

class PdfDocument {
  public:
    PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    HPDF_Doc get() const { return doc_.get(); }
    bool failed() const { return !doc_ || errors_->code != HPDF_OK || stopped_; }
    Failure failure() const;

    // Stops the document for a failure outside the library, such as one it needs beside it;
    // the first failure is the one reported.
    void stop(Failure failure) {
        if (!failed()) stopped_ = std::move(failure);
    }

    // Runs `step` and forgets any library error it raised, for optional content.
    // Returns whether the step went through without one.
    template <typename Step>
    bool forgiving(Step&& step) {
        if (failed()) return false;
        step();
        if (!failed()) return true;
        HPDF_ResetError(doc_.get());
        *errors_ = {};
        return false;
    }

    // The finished file, or the failure that stopped the document.
    Outcome<std::string> serialise();

  private:
    struct Errors {
        HPDF_STATUS code = HPDF_OK;
        HPDF_STATUS detail = 0;
    };
    static void on_error(HPDF_STATUS code, HPDF_STATUS detail, void* user_data) noexcept;

    // Heap-held so that the address given to the library stays put.
    std::unique_ptr<Errors> errors_;
    std::optional<Failure> stopped_;
    std::unique_ptr<_HPDF_Doc_Rec, decltype(&HPDF_Free)> doc_;
};

}  // namespace brisane
