// Checking a command's inputs and outputs before it starts, so a long run is not wasted on an output
// it cannot write, and no output ever replaces an input or another output.
#include "sim/cli/commandFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>

#include "sim/cli/commandLine.h"
#include "sim/cli/outputFile.h"
#include "sim/cli/outputPaths.h"
#include "sim/record/inputFile.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace sim {
namespace {

std::string pathText(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

std::string reason(int code, const char* otherwise) { return code != 0 ? std::strerror(code) : otherwise; }

// Whether a device takes bytes: a write of none tells a full one (/dev/full) without writing anything.
bool deviceTakesBytes(const std::string& path, std::string& problem) {
#ifdef _WIN32
    (void)path;
    (void)problem;
    return true;
#else
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        problem = reason(errno, "it cannot be opened");
        return false;
    }
    const bool taken = ::write(fd, "", 0) == 0;
    if (!taken) problem = reason(errno, "it takes no bytes");
    ::close(fd);
    return taken;
#endif
}

// Whether the folder takes the output: its temporary file can be made there, and its disk has room.
bool folderTakesFile(const std::filesystem::path& destination, std::string& problem) {
    std::string temporary;
    errno = 0;
    std::FILE* trial = createBeside(pathText(destination), temporary);
    if (trial == nullptr) {
        problem = "its folder does not take the file it is written to first (" + reason(errno, "it cannot be made") +
                  "): check that the folder is writable";
        return false;
    }
    std::fclose(trial);
    std::remove(temporary.c_str());
    std::error_code error;
    const std::filesystem::space_info space = std::filesystem::space(destination.parent_path(), error);
    if (!error && space.available == 0) {
        problem = std::string(std::strerror(ENOSPC)) + ": the disk holding " + pathText(destination.parent_path()) +
                  " is full; free some space, or name another place";
        return false;
    }
    return true;
}

// What keeps the command from reading the input; empty when nothing does.
std::string inputProblem(const CommandFile& input) {
    const std::string label = cutShort(fileLabel(input));
    switch (inputKind(input.path)) {
        case InputKind::missing: return label + ": there is no such file: check the path";
        case InputKind::directory: return label + " is a folder, not " + input.what + ": name the file inside it";
        // A pipe or a device would be read once, or wait for a writer: the readers read a file twice.
        case InputKind::special:
            return label + " is no file (a pipe or a device), not " + input.what + ": save it to a file and name that";
        case InputKind::regular: break;
    }
    errno = 0;
    std::FILE* file = std::fopen(input.path.c_str(), "rb");
    if (file == nullptr) return "cannot read " + label + ": " + reason(errno, "it cannot be opened");
    std::fclose(file);
    return {};
}

// What keeps the command from writing the output `outputs[i]` without harm; empty when nothing does.
std::string outputProblem(const std::vector<CommandFile>& inputs, const std::vector<CommandFile>& outputs,
                          std::size_t i) {
    const CommandFile& output = outputs[i];
    const std::string label = cutShort(fileLabel(output));
    const std::filesystem::path destination = destinationOf(output.path);
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(destination, error);
    for (const CommandFile& input : inputs) {
        if (!input.path.empty() && sameFile(output.path, input.path)) {
            return label + " is " + input.what + ", which writing it would replace: name another file";
        }
    }
    for (std::size_t j = 0; j < i; ++j) {
        if (sameFile(output.path, outputs[j].path)) {
            return cutShort(fileLabel(outputs[j])) + " and " + label +
                   " are the same file, which one would write over the other: give each its own file";
        }
    }
    const bool stream = isStreamPath(output.path);
    // The command's own output holds its printed run: a file written there would garble both.
    if (stream && isOwnOutput(output.path)) {
        return label + " is this command's own output, where it prints what happened: name a file";
    }
    // A named pipe is opened once, when the command writes: opening it here would wait for its reader.
    if (std::filesystem::is_fifo(status)) return {};
    if (!stream && std::filesystem::is_directory(status)) return label + " is a directory: name a file to write";
    std::string problem;
    const std::filesystem::path folder = destination.parent_path();
    if (stream || (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))) {
        // A device or a stream, written where it is, and not through a temporary file beside it.
        if (std::filesystem::exists(status) && !deviceTakesBytes(output.path, problem)) {
            problem += ": name another place";
        }
    } else if (!std::filesystem::is_directory(folder, error)) {
        problem = std::filesystem::exists(folder, error)
                      ? pathText(folder) + " is not a folder: name a file in a folder"
                      : "its folder " + pathText(folder) + " does not exist: make it, or name another place";
    } else {
        folderTakesFile(destination, problem);
    }
    return problem.empty() ? problem : "cannot write " + label + ": " + cutShort(problem);
}

// Says the first problem on err; whether there was none.
bool noProblem(const std::string& command, const std::string& problem, std::ostream& err) {
    if (!problem.empty()) err << "cinderhoof-sim " << command << ": " << problem << '\n';
    return problem.empty();
}

}  // namespace

std::string fileLabel(const CommandFile& file) {
    return file.option.empty() ? file.path : file.option + " " + file.path;
}

bool checkInputs(const std::string& command, const std::vector<CommandFile>& inputs, std::ostream& err) {
    for (const CommandFile& input : inputs) {
        if (!noProblem(command, inputProblem(input), err)) return false;
    }
    return true;
}

bool checkOutputs(const std::string& command, const std::vector<CommandFile>& inputs,
                  const std::vector<CommandFile>& outputs, std::ostream& err) {
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (!noProblem(command, outputProblem(inputs, outputs, i), err)) return false;
    }
    return true;
}

}  // namespace sim
