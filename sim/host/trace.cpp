// The trace's queries and its JSON-lines form.
#include "sim/host/trace.h"

#include <bit>
#include <cstdio>
#include <ostream>

#include "sim/host/nativeTable.h"

namespace sim {

// Returns matches in recorded order, or an empty list. The pointers lead into records and stop
// being valid when that vector grows past its capacity or is cleared, so use them before more is
// recorded.
std::vector<const TraceRecord*> Trace::named(const std::string& name) const {
    std::vector<const TraceRecord*> found;
    for (const TraceRecord& record : records) {
        if (record.name == name) {
            found.push_back(&record);
        }
    }
    return found;
}

std::size_t Trace::count(const std::string& name) const { return named(name).size(); }

// Repeated calls appear once each time they were made, and events are left out.
std::vector<std::string> Trace::nativeNames() const {
    std::vector<std::string> names;
    for (const TraceRecord& record : records) {
        if (record.kind == "native") {
            names.push_back(record.name);
        }
    }
    return names;
}

namespace {

// Writes the text quoted, escaping what JSON forbids inside a string. Bytes from 0x20 up, apart
// from the quote and backslash, go out unchanged, so UTF-8 text stays as it is.
void writeJsonString(std::ostream& out, const std::string& text) {
    out << '"';
    for (const char c : text) {
        switch (c) {
            case '"': out << "\\\""; break;
            case '\\': out << "\\\\"; break;
            case '\n': out << "\\n"; break;
            case '\r': out << "\\r"; break;
            case '\t': out << "\\t"; break;
            default:
                // Where char is signed, bytes from 0x80 up are negative and would pass for control
                // characters without this cast.
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                    out << escaped;
                } else {
                    out << c;
                }
        }
    }
    out << '"';
}

// An argument in the form its type suggests: floats as numbers, texts as strings, the rest as
// signed 32-bit values, pointers and whole slots in hex.
void writeArgument(std::ostream& out, char type, std::uint64_t slot, const std::string& text) {
    char buffer[40];
    switch (type) {
        case 'f':
            // Only the low 32 bits hold the float: slot 0x3F800000 prints as 1. Nine significant
            // digits are enough to get the same float back.
            std::snprintf(buffer, sizeof buffer, "%.9g",
                          static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(slot))));
            out << buffer;
            return;
        case 's':
        case '.':
            writeJsonString(out, text);
            return;
        case 'u':
        case 'p':
            // Quoted, because many JSON readers keep numbers as doubles and would lose digits of a
            // large 64-bit value.
            std::snprintf(buffer, sizeof buffer, "\"0x%llX\"", static_cast<unsigned long long>(slot));
            out << buffer;
            return;
        default:
            // The upper half of the slot is dropped, so 0xFFFFFFFF prints as -1.
            out << static_cast<std::int32_t>(static_cast<std::uint32_t>(slot));
    }
}

}  // namespace

// Writes one JSON object per line. Each has frame, tick, kind and name; natives add hash, game
// name, arguments and results, while other records add their detail.
void writeTraceJson(const Trace& trace, std::ostream& out) {
    for (const TraceRecord& record : trace.records) {
        out << "{\"frame\":" << record.frame << ",\"tick\":" << record.tick << ",\"kind\":";
        writeJsonString(out, record.kind);
        out << ",\"name\":";
        writeJsonString(out, record.name);
        if (record.kind == "native") {
            // Null for a hash not in the table; the record is still written, with "?" as the game
            // name and its arguments as signed integers.
            const NativeRow* row = findNative(record.hash);
            char hash[24];
            std::snprintf(hash, sizeof hash, "0x%016llX", static_cast<unsigned long long>(record.hash));
            out << ",\"hash\":\"" << hash << "\",\"game\":";
            writeJsonString(out, row != nullptr ? row->gameName : "?");
            out << ",\"args\":[";
            for (std::size_t i = 0; i < record.args.size(); ++i) {
                const std::size_t fixed = row != nullptr ? fixedArgCount(*row) : 0;
                // With argument types "is." and three arguments, the types used are 'i', 's' and
                // '.', and any further argument is '.' too.
                const char type = row == nullptr ? 'i' : (i < fixed ? row->argTypes[i] : '.');
                out << (i == 0 ? "" : ",");
                // A texts list shorter than args gives empty strings instead of reading past its
                // end.
                writeArgument(out, type, record.args[i], i < record.texts.size() ? record.texts[i] : "");
            }
            out << "],\"result\":[";
            for (std::size_t i = 0; i < record.result.size(); ++i) {
                char slot[24];
                std::snprintf(slot, sizeof slot, "\"0x%llX\"", static_cast<unsigned long long>(record.result[i]));
                out << (i == 0 ? "" : ",") << slot;
            }
            out << "]";
        } else {
            out << ",\"detail\":";
            writeJsonString(out, record.detail);
        }
        out << "}\n";
    }
}

}  // namespace sim
