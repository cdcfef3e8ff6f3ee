// A file cinderhoof-sim writes (a trace, a picture, a call log), written whole or not at all: it
// goes to a temporary file beside it that takes its name only once every byte is written, so a full
// disk, an interrupt or a crash leaves the old file as it was. The stream remembers why a write
// failed: a full disk shows up at a write, or only at the final flush or close.
#pragma once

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

    // Starts the file: a temporary one beside it (NAME.partial), or, for a device or a pipe
    // (/dev/stdout), the path itself. False with the system's reason in error().
    bool open(const std::string& path);
    std::ostream& stream() { return stream_; }
    // Flushes what is buffered to the temporary file, so that it survives a crash of the plug-in.
    void flush();
    // Finishes it: the temporary file takes the path's name. False when any write, the flush, the
    // close or the rename failed, with the reason of the first failure in error(); the temporary
    // file is then removed and an old file at the path stays as it was.
    bool close();
    bool isOpen() const { return file_ != nullptr; }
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

    std::FILE* file_ = nullptr;
    std::string path_;
    std::string partial_;  // empty when the path itself is written
    int slot_ = -1;        // where the interrupt handler finds partial_
    std::string error_;
    Buffer buffer_;
    std::ostream stream_;
};

// The temporary name an output is written under until it is whole: NAME.partial beside it.
std::string partialPathOf(const std::string& path);

}  // namespace sim
