// A file cinderhoof-sim writes (a trace, a picture, a call log, a story), written whole or not at
// all: it goes to a temporary file of its own beside it (a name no other run takes) that takes its
// name only once every byte is written, so a full disk, an interrupt or a crash leaves the old file
// as it was, and two runs writing the same file at once each write their own. Through a symbolic
// link the file it leads to is written and the link stays. The stream remembers why a write failed:
// a full disk shows up at a write, or only at the final flush or close.
#pragma once

#include <csignal>
#include <cstdio>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace sim {

class OutputFile {
public:
    OutputFile();
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Starts the file: a temporary one beside it (NAME.XXXXXX.partial), or, for a device or a pipe
    // (/dev/stdout), the path itself. False with the system's reason in error().
    bool open(const std::string& path);
    // Starts it for another writer (the recorder, which opens the file by its name): the temporary
    // file is made, empty, and writtenPath() names it; close() puts it in place.
    bool reserve(const std::string& path);
    // The file the bytes go to until close(): the temporary one, or for a device or a pipe the path.
    const std::string& writtenPath() const { return partial_.empty() ? path_ : partial_; }
    std::ostream& stream() { return stream_; }
    // Finishes it: the temporary file takes the path's name. False when any write, the flush, the
    // close or the rename failed, with the reason of the first failure in error(); the temporary
    // file is then removed and an old file at the path stays as it was.
    bool close();
    const std::string& error() const { return error_; }

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(OutputFile& owner);
        bool drain();

    protected:
        int_type overflow(int_type c) override;
        int sync() override;

    private:
        OutputFile& owner_;
        std::vector<char> space_;
    };

    void fail(int code);
    bool start(const std::string& path, bool keepOpen);

    std::FILE* file_ = nullptr;
    std::string path_;
    std::string partial_;  // empty when the path itself is written
    int slot_ = -1;        // where the interrupt handler finds partial_
    std::string error_;
    Buffer buffer_;
    std::ostream stream_;
};

// Makes a temporary file of its own beside the path (NAME.XXXXXX.partial), open for writing, its name
// in `temporary`; null with errno set when the folder does not take it.
std::FILE* createBeside(const std::string& path, std::string& temporary);

// Removes the temporary files of the outputs not finished; safe in a signal or console handler. For
// a process that ends itself at once (a DLL's run under Wine at a fault or an interrupt).
void removeTemporaryFiles();

#ifndef _WIN32
// The signals that end a run: an interrupt, a termination, a hang-up.
inline constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Catches each of them with the handler, but one the process was started to ignore (nohup, a
// background job), which stays ignored.
void catchEndingSignals(void (*handler)(int));
#endif

}  // namespace sim
