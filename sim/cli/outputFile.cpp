// Output files written under a temporary name and renamed into place once whole, whose every write,
// flush and close is checked, keeping the system's reason; an interrupt removes the temporary files.
#include "sim/cli/outputFile.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "sim/record/utf8Path.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace sim {
namespace {

// The temporary files being written, where an interrupt handler can reach them without allocating.
std::array<std::atomic<const char*>, 8> partials{};

void removePartials() {
    for (std::atomic<const char*>& slot : partials) {
        if (const char* path = slot.load()) {
#ifdef _WIN32
            DeleteFileA(path);
#else
            unlink(path);
#endif
        }
    }
}

#ifdef _WIN32
// Under Wine an interrupt of the process arrives as a console control event.
BOOL WINAPI onControl(DWORD) {
    removePartials();
    return FALSE;  // the default handler then ends the process
}

void watchInterrupts() {
    static const bool watching = SetConsoleCtrlHandler(onControl, TRUE) != 0;
    (void)watching;
}
#else
void onSignal(int number) {
    removePartials();
    std::signal(number, SIG_DFL);
    std::raise(number);
}

void watchInterrupts() {
    static const bool watching = [] {
        for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction action {};
            // A signal the process was started to ignore (nohup, a background job) stays ignored.
            if (sigaction(number, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) continue;
            action.sa_handler = onSignal;
            action.sa_flags = 0;
            sigemptyset(&action.sa_mask);
            sigaction(number, &action, nullptr);
        }
        return true;
    }();
    (void)watching;
}
#endif

int claimSlot(const std::string& path) {
    for (std::size_t i = 0; i < partials.size(); ++i) {
        const char* none = nullptr;
        if (partials[i].compare_exchange_strong(none, path.c_str())) return static_cast<int>(i);
    }
    return -1;  // more outputs than slots: this one's temporary file may outlive an interrupt
}

bool replaceWith(const std::string& from, const std::string& to) {
#ifdef _WIN32
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

}  // namespace

std::string partialPathOf(const std::string& path) { return path + ".partial"; }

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
    // Never finished (the run ended early): the old file stays, the temporary one goes.
    if (file_ != nullptr) std::fclose(file_);
    if (slot_ >= 0) partials[static_cast<std::size_t>(slot_)] = nullptr;
    if (!partial_.empty()) std::remove(partial_.c_str());
}

void OutputFile::fail(int code) {
    if (error_.empty()) error_ = code != 0 ? std::strerror(code) : "a write failed";
}

bool OutputFile::open(const std::string& path) {
    path_ = path;
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(utf8Path(path), error);
    // A device or a pipe cannot be replaced by a rename: it is written as it is.
    const bool inPlace = std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
    if (!inPlace) {
        // Through a link, the file it leads to is the one replaced; the link stays.
        const std::filesystem::path target = std::filesystem::exists(status)
                                                 ? std::filesystem::canonical(utf8Path(path), error)
                                                 : std::filesystem::path();
        if (!target.empty() && !error) {
            const std::u8string text = target.u8string();
            path_.assign(text.begin(), text.end());
        }
        partial_ = partialPathOf(path_);
        watchInterrupts();
        slot_ = claimSlot(partial_);
    }
    errno = 0;
    file_ = std::fopen((inPlace ? path_ : partial_).c_str(), "wb");
    if (file_ == nullptr) fail(errno);
    return file_ != nullptr;
}

void OutputFile::flush() {
    if (file_ == nullptr) return;
    stream_.flush();
    buffer_.drain();
    std::fflush(file_);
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
    if (!partial_.empty()) {
        errno = 0;
        if (error_.empty() && !replaceWith(partial_, path_)) fail(errno);
        if (!error_.empty()) std::remove(partial_.c_str());
    }
    if (slot_ >= 0) partials[static_cast<std::size_t>(slot_)] = nullptr;
    slot_ = -1;
    partial_.clear();
    return error_.empty();
}

}  // namespace sim
