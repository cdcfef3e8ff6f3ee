// The one argument reader of cinderhoof-sim's commands: each command declares its operands and
// options, its usage text is made from them, and an unknown, repeated or incomplete option is
// refused with a hint.
#pragma once

#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct OptionSpec {
    std::string name;   // "--trace"
    std::string value;  // what follows it in the usage, "FILE.jsonl"; empty for an option that takes nothing
    std::string needs;  // what the value is, in words, for the message when it is missing
    std::string help;   // what the option does, for the command's --help
};

struct CommandSpec {
    std::string name;                   // "run"
    std::vector<std::string> operands;  // "FILE", "TRACE": each is required
    bool moreOperands = false;          // the last operand may come several times (run A.txt B.txt)
    std::string missing;                // what to say when an operand is missing ("name the scenario file to play")
    std::string about;                  // what the command does, indented lines for the usage
    std::vector<OptionSpec> options;
    // Options that stand alone, the whole command line in place of the operands (report --rules).
    std::vector<OptionSpec> alone;
};

// What the command line held: its operands and the options given, each with its value.
struct Arguments {
    std::vector<std::string> operands;
    std::map<std::string, std::string> values;
    std::vector<std::string> optionWords;  // the options and their values as given, in order

    bool has(const std::string& option) const { return values.contains(option); }
    std::string value(const std::string& option) const;
};

// "cinderhoof-sim run FILE... [--trace FILE.jsonl] ...", broken to lines of a readable width.
std::string usageLine(const CommandSpec& command);
// The usage line, what the command does and each option's help.
std::string usageText(const CommandSpec& command);

// Reads the command's arguments. Nothing when the command goes on; else the exit code: 0 after
// printing the usage for --help or -h, 2 after saying on err what is wrong and how to put it right.
std::optional<int> readArguments(const CommandSpec& command, const std::vector<std::string>& args, Arguments& read,
                                 std::ostream& out, std::ostream& err);

// Says on err why the command cannot go on, after its name ("cinderhoof-sim convert: ..."); the
// exit code 2 that a command then ends with.
int refuseCommand(std::ostream& err, const std::string& command, const std::string& why);

// A message as a command prints it: a run of characters too long to read that it quotes from the
// command line or a file (a 100,000-digit number) cut short, a path of common length kept whole.
std::string cutShort(std::string_view message);

}  // namespace sim
