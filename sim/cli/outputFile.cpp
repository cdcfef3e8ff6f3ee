// Output files written under a temporary name of their own and renamed into place once whole, whose
// every write, flush and close is checked, keeping the system's reason; an interrupt removes the
// temporary files.
#include "sim/cli/outputFile.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "sim/cli/outputPaths.h"
#include "sim/record/utf8Path.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>

#include <cstdint>
#else
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>
#endif

namespace sim {
namespace {

// The temporary files being written, where an interrupt handler can reach them without allocating.
std::array<std::atomic<const char*>, 8> partials{};

#ifdef _WIN32
// And their handles: Windows removes an open file only once it is closed, and the process ends at
// once after the handler.
std::array<std::atomic<void*>, 8> partialHandles{};

// Under Wine an interrupt of the process arrives as a console control event.
BOOL WINAPI onControl(DWORD) {
    removeTemporaryFiles();
    return FALSE;  // the next handler, or the default one, then ends the process
}
#else
void onSignal(int number) {
    removeTemporaryFiles();
    std::signal(number, SIG_DFL);
    std::raise(number);
}
#endif

// A name of its own beside the path: the process id, the clock and a count, taken only if no file
// has it (two runs at once never share a temporary file).
std::string temporaryName(const std::string& path, unsigned attempt) {
    static std::atomic<unsigned> count{0};
#ifdef _WIN32
    const auto process = static_cast<unsigned long long>(_getpid());
#else
    const auto process = static_cast<unsigned long long>(getpid());
#endif
    const auto now = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    unsigned long long mixed = (process * 0x9E3779B97F4A7C15ULL) ^ now ^
                               (static_cast<unsigned long long>(++count) << 40U) ^ attempt;
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string tag;
    for (int i = 0; i < 6; ++i) {
        tag += letters[mixed % 36];
        mixed /= 36;
    }
    return path + "." + tag + ".partial";
}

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

void watchInterrupts() {
#ifdef _WIN32
    static const bool watching = SetConsoleCtrlHandler(onControl, TRUE) != 0;
#else
    static const bool watching = (catchEndingSignals(onSignal), true);
#endif
    (void)watching;
}

// Runs the step with the interrupts held back, for a temporary file made and claimed: one that
// came between the two would end the process with the file made and not yet known to the handler,
// which removes it.
template <typename Step>
void withInterruptsHeld(const Step& step) {
#ifdef _WIN32
    step();
#else
    sigset_t interrupts;
    sigset_t before;
    sigemptyset(&interrupts);
    for (const int number : endingSignals) sigaddset(&interrupts, number);
    pthread_sigmask(SIG_BLOCK, &interrupts, &before);
    step();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
#endif
}

}  // namespace

void removeTemporaryFiles() {
    for (std::size_t i = 0; i < partials.size(); ++i) {
        if (const char* path = partials[i].load()) {
#ifdef _WIN32
            if (void* handle = partialHandles[i].exchange(nullptr)) CloseHandle(handle);
            DeleteFileA(path);
#else
            unlink(path);
#endif
        }
    }
}

#ifndef _WIN32
void catchEndingSignals(void (*handler)(int)) {
    for (const int number : endingSignals) {
        struct sigaction action {};
        if (sigaction(number, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) continue;
        action.sa_handler = handler;
        action.sa_flags = 0;
        sigemptyset(&action.sa_mask);
        sigaction(number, &action, nullptr);
    }
}
#endif

std::FILE* createBeside(const std::string& path, std::string& temporary) {
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        temporary = temporaryName(path, attempt);
        errno = 0;
#ifdef _WIN32
        // Shared for deletion, so that an interrupt can remove it while it is still open.
        const HANDLE handle = CreateFileA(temporary.c_str(), GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD code = GetLastError();
            if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) continue;
            errno = code == ERROR_PATH_NOT_FOUND || code == ERROR_FILE_NOT_FOUND ? ENOENT
                    : code == ERROR_ACCESS_DENIED                                ? EACCES
                    : code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL  ? ENOSPC
                    : code == ERROR_WRITE_PROTECT                                ? EROFS
                                                                                 : EIO;
            return nullptr;
        }
        const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_WRONLY | _O_BINARY);
        std::FILE* file = fd < 0 ? nullptr : _fdopen(fd, "wb");
#else
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return nullptr;
        std::FILE* file = fdopen(fd, "wb");
#endif
        if (file == nullptr) {  // made, but not open as a stream: it goes again, with the reason kept
            const int reason = errno;
#ifdef _WIN32
            if (fd < 0) CloseHandle(handle);
            if (fd >= 0) _close(fd);
#else
            ::close(fd);
#endif
            std::remove(temporary.c_str());
            errno = reason;
        }
        return file;
    }
    errno = EEXIST;
    return nullptr;
}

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
    if (error_.empty()) error_ = "never finished";
    close();
}

void OutputFile::fail(int code) {
    if (!error_.empty()) return;
    error_ = code != 0 ? std::strerror(code) : "a write failed";
    if (code == ENOSPC) error_ += " (the disk is full)";
}

bool OutputFile::open(const std::string& path) { return start(path, true); }

bool OutputFile::reserve(const std::string& path) { return start(path, false); }

bool OutputFile::start(const std::string& path, bool keepOpen) {
    error_.clear();
    // Through a link, the file it leads to is the one written; the link stays.
    const std::filesystem::path destination = destinationOf(path);
    const std::u8string text = destination.u8string();
    path_.assign(text.begin(), text.end());
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(destination, error);
    // A device or a pipe cannot be replaced by a rename: it is written as it is.
    if (isStreamPath(path) || (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))) {
        path_ = path;
        if (!keepOpen) return true;
        errno = 0;
        file_ = std::fopen(path_.c_str(), "wb");
        if (file_ == nullptr) fail(errno);
        return file_ != nullptr;
    }
    watchInterrupts();
    withInterruptsHeld([this] {
        file_ = createBeside(path_, partial_);
        if (file_ != nullptr) slot_ = claimSlot(partial_);
    });
    if (file_ == nullptr) {
        fail(errno);
        partial_.clear();
        return false;
    }
#ifdef _WIN32
    if (slot_ >= 0 && keepOpen) {
        partialHandles[static_cast<std::size_t>(slot_)] = reinterpret_cast<void*>(_get_osfhandle(_fileno(file_)));
    }
#endif
    if (!keepOpen) {
        errno = 0;
        if (std::fclose(file_) != 0) fail(errno);
        file_ = nullptr;
    }
    return error_.empty();
}

bool OutputFile::close() {
#ifdef _WIN32
    if (slot_ >= 0) partialHandles[static_cast<std::size_t>(slot_)] = nullptr;
#endif
    if (file_ != nullptr) {
        buffer_.drain();
        errno = 0;
        if (std::fflush(file_) != 0) fail(errno);
        errno = 0;
        if (std::fclose(file_) != 0) fail(errno);
        file_ = nullptr;
    }
    if (!partial_.empty()) {
        errno = 0;
        if (error_.empty() && !replaceWith(partial_, path_)) fail(errno);
        // Not put in place: the temporary file goes, an old file at the path stays as it was.
        if (!error_.empty()) std::remove(partial_.c_str());
    }
    if (slot_ >= 0) partials[static_cast<std::size_t>(slot_)] = nullptr;
    slot_ = -1;
    partial_.clear();
    return error_.empty();
}

}  // namespace sim
