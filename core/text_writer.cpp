#include "core/text_writer.hpp"

#include <algorithm>

namespace brisane {

void TextWriter::grow(std::size_t count) {
    const auto used = static_cast<std::size_t>(cursor_ - out_.data());
    // A step of its own beyond what is asked, so that short pieces do not grow the
    // string one by one; the string's own doubling keeps reallocation rare.
    out_.resize(used + std::max<std::size_t>(count, 512));
    cursor_ = out_.data() + used;
    limit_ = out_.data() + out_.size();
}

}  // namespace brisane
