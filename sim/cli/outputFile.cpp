// Output files whose every write, flush and close is checked, keeping the system's reason.
#include "sim/cli/outputFile.h"

#include <cerrno>
#include <cstring>

namespace sim {

OutputFile::Buffer::Buffer(OutputFile& owner) : owner_(owner), space_(1 << 16) {
    setp(space_.data(), space_.data() + space_.size());
}

bool OutputFile::Buffer::drain() {
    const auto size = static_cast<std::size_t>(pptr() - pbase());
    setp(space_.data(), space_.data() + space_.size());
    if (size == 0 || owner_.file_ == nullptr || !owner_.error_.empty()) return owner_.error_.empty();
    errno = 0;
    if (std::fwrite(space_.data(), 1, size, owner_.file_) != size) {
        owner_.fail(errno);
        return false;
    }
    return true;
}

OutputFile::Buffer::int_type OutputFile::Buffer::overflow(int_type c) {
    if (!drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int OutputFile::Buffer::sync() { return drain() ? 0 : -1; }

OutputFile::OutputFile() : buffer_(*this), stream_(&buffer_) {}

OutputFile::~OutputFile() {
    if (file_ != nullptr) std::fclose(file_);
}

void OutputFile::fail(int code) {
    if (error_.empty()) error_ = code != 0 ? std::strerror(code) : "a write failed";
}

bool OutputFile::open(const std::string& path) {
    errno = 0;
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) fail(errno);
    return file_ != nullptr;
}

bool OutputFile::close() {
    if (file_ == nullptr) return error_.empty();
    stream_.flush();
    buffer_.drain();
    errno = 0;
    if (std::fflush(file_) != 0) fail(errno);
    errno = 0;
    if (std::fclose(file_) != 0) fail(errno);
    file_ = nullptr;
    return error_.empty();
}

}  // namespace sim
