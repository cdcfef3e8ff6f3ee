// A file cinderhoof-sim writes (a trace, a picture, a call log), as a stream that remembers why a
// write failed: a full disk shows up at a write, or only at the final flush or close.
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

    // Creates or empties the file; false with the system's reason in error().
    bool open(const std::string& path);
    std::ostream& stream() { return stream_; }
    // Flushes and closes it; false when any write, the flush or the close failed, with the reason
    // of the first failure in error().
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
    std::string error_;
    Buffer buffer_;
    std::ostream stream_;
};

}  // namespace sim
