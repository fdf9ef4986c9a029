#include "tools/brisane_calc/standard_streams.hpp"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "core/shown_text.hpp"

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace brisane::cli {

ShownLines::~ShownLines() {
    pass_on();
    target_->pubsync();
}

ShownLines::int_type ShownLines::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    xsputn(&byte, 1);
    return c;
}

std::streamsize ShownLines::xsputn(const char* text, std::streamsize count) {
    for (std::string_view rest(text, static_cast<std::size_t>(count)); !rest.empty();) {
        const std::size_t feed = rest.find('\n');
        line_.append(rest.substr(0, feed));
        if (feed == std::string_view::npos) break;
        const std::string shown = escaped(line_) + '\n';
        target_->sputn(shown.data(), static_cast<std::streamsize>(shown.size()));
        line_.clear();
        rest.remove_prefix(feed + 1);
    }
    return count;
}

int ShownLines::sync() {
    // A line is escaped whole, so that no sequence is cut in two.
    return target_->pubsync();
}

void ShownLines::pass_on() {
    const std::string shown = escaped(line_);
    target_->sputn(shown.data(), static_cast<std::streamsize>(shown.size()));
    line_.clear();
}

CheckedOutput::CheckedOutput(std::FILE* file, std::size_t buffer_size)
    : file_(file), buffer_(buffer_size == 0 ? 1 : buffer_size) {
    // This buffer is the only one: the C stream passes each block straight on.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

CheckedOutput::~CheckedOutput() {
    drain();
}

bool CheckedOutput::write_out(const char* text, std::size_t count) {
    if (error_) return false;
    if (count == 0) return true;
    errno = 0;
    const std::size_t written = std::fwrite(text, 1, count, file_);
    if (written == count && std::fflush(file_) == 0) return true;
    // The C library sets errno for a failed write on every platform we build for;
    // a failure without one is still a failure.
    error_ = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
    return false;
}

bool CheckedOutput::drain() {
    const auto pending = static_cast<std::size_t>(pptr() - pbase());
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return write_out(buffer_.data(), pending);
}

CheckedOutput::int_type CheckedOutput::overflow(int_type c) {
    if (!drain()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

std::streamsize CheckedOutput::xsputn(const char* text, std::streamsize count) {
    const auto size = static_cast<std::size_t>(count);
    const auto room = static_cast<std::size_t>(epptr() - pptr());
    if (size <= room) {
        std::memcpy(pptr(), text, size);
        pbump(static_cast<int>(size));
        return count;
    }
    if (!drain()) return 0;
    if (size < buffer_.size()) {
        std::memcpy(pptr(), text, size);
        pbump(static_cast<int>(size));
        return count;
    }
    // A block as large as the buffer goes out in one write of its own.
    return write_out(text, size) ? count : 0;
}

int CheckedOutput::sync() {
    return drain() ? 0 : -1;
}

void hold_closed_standard_descriptors() {
#if !defined(_WIN32)
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open() takes the lowest free descriptor, which is this one.
        const int held = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (held != fd && held != -1) ::close(held);
    }
#endif
}

}  // namespace brisane::cli
