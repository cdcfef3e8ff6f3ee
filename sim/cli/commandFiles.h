// The one rule for the files a command reads and writes, checked before it reads or runs anything:
// an input is there and is a file to read; an output is no input and no other output however the
// paths are spelt (./x, links, the same file), not a folder, in a folder that exists and takes a
// file, and not on a full disk. Every command states its files and asks here.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace sim {

struct CommandFile {
    std::string option;  // "--trace", or empty for a file named without an option
    std::string path;
    std::string what;  // an input as a message names it: "the trace it tells", "the scenario file itself"
};

// "--trace r.jsonl", or the path alone.
std::string fileLabel(const CommandFile& file);

// Every input can be read: there, a file (or a pipe), readable. False after saying why on err, which
// the command then ends on with exit code 2.
bool checkInputs(const std::string& command, const std::vector<CommandFile>& inputs, std::ostream& err);

// Every output can be written without harm, as above. False after saying why on err.
bool checkOutputs(const std::string& command, const std::vector<CommandFile>& inputs,
                  const std::vector<CommandFile>& outputs, std::ostream& err);

}  // namespace sim
