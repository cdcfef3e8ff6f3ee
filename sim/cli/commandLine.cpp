// Reading a command's arguments against what it declares, and its usage made from the same words.
#include "sim/cli/commandLine.h"

#include <algorithm>
#include <ostream>

#include "sim/record/printableText.h"
#include "sim/scenario/scenarioCursor.h"

namespace sim {
namespace {

// Commands return these as their own exit code, and main.cpp declares its own exitUsage with the
// same 2, so the two must change together.
constexpr int exitHelped = 0;
constexpr int exitUsage = 2;
constexpr std::size_t usageWidth = 100;

// The options the command takes, for a hint: the nearest one when a word is close to it, else all.
std::string hintFor(const CommandSpec& command, const std::string& word) {
    const OptionSpec* nearest = nullptr;
    std::size_t best = 3;  // at most two edits away, or the start of an option's name
    for (const OptionSpec& option : command.options) {
        // The word must have more than three characters, dashes included: "--tr" counts as the
        // start of "--trace", "--t" does not. A start ranks as one edit, and on a tie the option
        // declared first stays.
        const bool started = option.name.starts_with(word) && word.size() > 3;
        const std::size_t distance = started ? 1 : editDistance(word, option.name, false);
        if (distance < best) {
            best = distance;
            nearest = &option;
        }
    }
    if (nearest != nullptr) return "did you mean " + nearest->name + "?";
    if (command.options.empty()) return command.name + " takes no options";
    std::string all;
    for (const OptionSpec& option : command.options) all += (all.empty() ? "" : ", ") + option.name;
    return command.name + " takes " + all;
}

// Says on err what is wrong with the command line; the exit code of such a command.
int refuse(std::ostream& err, const CommandSpec& command, const std::string& what) {
    // Only the message is cleaned and cut, since it may quote an argument; the pointer to --help
    // is added afterwards and so is never lost.
    err << "cinderhoof-sim " << command.name << ": " << cutShort(printable(what)) << " (cinderhoof-sim " << command.name
        << " --help shows its usage)\n";
    return exitUsage;
}

}  // namespace

// Empty both for an option not given and for one that takes no value; has() tells these apart.
std::string Arguments::value(const std::string& option) const {
    const auto found = values.find(option);
    return found == values.end() ? std::string() : found->second;
}

std::string usageLine(const CommandSpec& command) {
    std::string text = "  cinderhoof-sim " + command.name;
    const std::string indent(text.size() + 1, ' ');
    std::size_t lineStart = 0;
    auto add = [&](const std::string& word) {
        // The length of the current line, a space and the word: exactly 100 characters still fit.
        // A word is never split, so a longer one overruns its line.
        if (text.size() - lineStart + 1 + word.size() > usageWidth) {
            text += "\n";
            lineStart = text.size();
            // One space fewer than the indent, because the word brings its own: after "
            // cinderhoof-sim run" (20 characters) 20 spaces are added, and the word lines up under
            // the first operand.
            text += indent.substr(1);
        }
        text += " " + word;
    };
    for (std::size_t i = 0; i < command.operands.size(); ++i) {
        add(command.operands[i] + (command.moreOperands && i + 1 == command.operands.size() ? "..." : ""));
    }
    for (const OptionSpec& option : command.options) {
        // The option and its value are added as one word, so that a line break cannot part them.
        add("[" + option.name + (option.value.empty() ? "" : " " + option.value) + "]");
    }
    text += "\n";
    for (const OptionSpec& option : command.alone)
        text += "  cinderhoof-sim " + command.name + " " + option.name + "\n";
    return text;
}

std::string usageText(const CommandSpec& command) {
    std::string text = "usage:\n" + usageLine(command) + command.about;
    for (const OptionSpec& option : command.options) {
        if (!option.help.empty()) text += "      " + option.name + ": " + option.help + "\n";
    }
    for (const OptionSpec& option : command.alone) text += "      " + option.name + " alone: " + option.help + "\n";
    return text;
}

std::optional<int> readArguments(const CommandSpec& command, const std::vector<std::string>& args, Arguments& read,
                                 std::ostream& out, std::ostream& err) {
    read = Arguments{};
    // This has to come before the loop, which refuses such an option. Operands stay empty on this
    // path, so a caller asks has() before it indexes them.
    if (args.size() == 1 && std::ranges::find(command.alone, args[0], &OptionSpec::name) != command.alone.end()) {
        read.values[args[0]] = "";
        read.optionWords.push_back(args[0]);
        return std::nullopt;
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Arguments are read in order, so a mistake before --help is refused first and the usage
        // is not shown.
        if (arg == "--help" || arg == "-h") {
            out << usageText(command);
            return exitHelped;
        }
        // A lone "-" counts as an operand; a file whose name starts with a dash has to be given as
        // ./-name.
        if (arg.starts_with("-") && arg.size() > 1) {
            const auto option = std::ranges::find(command.options, arg, &OptionSpec::name);
            const auto alone = std::ranges::find(command.alone, arg, &OptionSpec::name);
            if (alone != command.alone.end()) {
                std::string what = arg;
                what.append(" stands alone: cinderhoof-sim ").append(command.name).append(" ").append(arg);
                return refuse(err, command, what);
            }
            if (option == command.options.end()) {
                return refuse(err, command,
                              arg + " is not an option of " + command.name + ": " + hintFor(command, arg));
            }
            // Asked before the line below, whose operator[] creates the entry and would make every
            // option look repeated.
            if (read.has(arg)) {
                return refuse(err, command, arg + " is given twice: give it once");
            }
            std::string& value = read.values[arg];
            read.optionWords.push_back(arg);
            if (!option->value.empty()) {
                // A following word that starts with a dash is taken for the next option, so
                // "--trace --quiet" is refused as lacking its file instead of writing to one named
                // --quiet.
                if (i + 1 >= args.size() || (args[i + 1].starts_with("-") && args[i + 1].size() > 1)) {
                    std::string what = arg;
                    what.append(" needs ").append(option->needs).append(" after it, e.g. ");
                    what.append(arg).append(" ").append(option->value);
                    return refuse(err, command, what);
                }
                // Stepping i past the value keeps the loop from reading it again as an operand.
                value = args[++i];
                read.optionWords.push_back(value);
            }
            continue;
        }
        if (read.operands.size() >= command.operands.size() && !command.moreOperands) {
            return refuse(err, command,
                          "unexpected argument '" + arg + "': " + command.name + " takes " +
                              std::to_string(command.operands.size()) +
                              (command.operands.size() == 1 ? " file" : " files") + ", then its options");
        }
        read.operands.push_back(arg);
    }
    // Checked only after the loop, because operands and options may come in any order. Past this
    // point each declared operand is there, which lets runCommand use files[0] unchecked.
    if (read.operands.size() < command.operands.size()) {
        return refuse(err, command, command.missing);
    }
    return std::nullopt;
}

// Unlike refuse, this prints the reason as it is given, neither cut nor cleaned, and without the
// pointer to --help.
int refuseCommand(std::ostream& err, const std::string& command, const std::string& why) {
    err << "cinderhoof-sim " << command << ": " << why << '\n';
    return exitUsage;
}

std::string cutShort(std::string_view message) { return shortened(message, 240); }

}  // namespace sim
