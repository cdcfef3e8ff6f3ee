// The trace's delivery to its sinks, its queries and its JSON-lines form.
#include "sim/record/trace.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <ostream>

namespace sim {

float TraceRecord::argFloat(std::size_t index) const { return std::bit_cast<float>(argUnsigned(index)); }
float TraceRecord::resultFloat(std::size_t index) const { return std::bit_cast<float>(resultUnsigned(index)); }
float TraceRecord::outFloat(std::size_t pointer, std::size_t slot) const {
    return std::bit_cast<float>(outUnsigned(pointer, slot));
}

const char* TraceRecord::name() const {
    if (kind == RecordKind::event) return eventName(event);
    return wrapperName != nullptr ? wrapperName : "?";
}

const char* eventName(Event event) {
    switch (event) {
#define EVENT(name, args, texts) \
    case Event::name:            \
        return #name;
#include "sim/record/eventList.h"
#undef EVENT
    }
    return "?";
}

std::ostream& operator<<(std::ostream& out, Event event) { return out << eventName(event); }

}  // namespace sim

std::ostream& operator<<(std::ostream& out, Native native) {
    const auto place = static_cast<std::size_t>(native);
    if (place < std::size(nativeShapes)) {
        return out << nativeShapes[place].wrapper;
    }
    return out << "native #" << place;
}

namespace sim {

void Trace::deliver(TraceRecord&& record) {
    for (TraceSink* sink : sinks) {
        sink->record(record);
    }
    if (keepRecords) {
        records.push_back(std::move(record));
    }
}

void Trace::add(TraceRecord record) {
    if (nativeOpen_) {
        waiting_.push_back(std::move(record));
        return;
    }
    deliver(std::move(record));
}

void Trace::openNative(TraceRecord record) {
    waiting_.clear();
    waiting_.push_back(std::move(record));
    nativeOpen_ = true;
}

void Trace::closeNative(const std::uint64_t* result, std::size_t count, std::vector<std::vector<std::uint64_t>> outs) {
    if (!nativeOpen_) {
        return;
    }
    nativeOpen_ = false;
    waiting_.front().result.assign(result, result + count);
    waiting_.front().outs = std::move(outs);
    for (TraceRecord& record : waiting_) {
        deliver(std::move(record));
    }
    waiting_.clear();
}

void Trace::clear() {
    records.clear();
    sinks.clear();
    waiting_.clear();
    nativeOpen_ = false;
}

namespace {

template <class Which>
std::vector<const TraceRecord*> recordsOf(const std::vector<TraceRecord>& records, Which which) {
    std::vector<const TraceRecord*> found;
    for (const TraceRecord& record : records) {
        if (record.is(which)) {
            found.push_back(&record);
        }
    }
    return found;
}

}  // namespace

std::vector<const TraceRecord*> Trace::named(Native which) const { return recordsOf(records, which); }
std::vector<const TraceRecord*> Trace::named(Event which) const { return recordsOf(records, which); }
std::size_t Trace::count(Native which) const { return named(which).size(); }
std::size_t Trace::count(Event which) const { return named(which).size(); }

std::vector<Native> Trace::natives() const {
    std::vector<Native> found;
    for (const TraceRecord& record : records) {
        if (record.kind == RecordKind::native) {
            found.push_back(record.native);
        }
    }
    return found;
}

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
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x",
                                  static_cast<unsigned>(static_cast<unsigned char>(c)));
                    out << escaped;
                } else {
                    out << c;
                }
        }
    }
    out << '"';
}

namespace {

// A float as a number that reads back to the same bits, or its bits in hex when it is no number.
void writeFloat(std::ostream& out, std::uint32_t bits) {
    char buffer[40];
    const float value = std::bit_cast<float>(bits);
    if (std::isfinite(value)) {
        std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
    } else {
        std::snprintf(buffer, sizeof buffer, "\"0x%08X\"", static_cast<unsigned>(bits));
    }
    out << buffer;
}

void writeHex(std::ostream& out, std::uint64_t slot) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "\"0x%llX\"", static_cast<unsigned long long>(slot));
    out << buffer;
}

// An argument in the form its type suggests: floats as numbers, texts as strings (null for none),
// the rest as signed 32-bit values, whole slots in hex. An out-pointer is written as what the game
// left in it (its address differs from run to run): one slot in hex, a vector as three numbers.
void writeArgument(std::ostream& out, char type, std::uint64_t slot, const std::string& text,
                   const std::vector<std::uint64_t>* filled) {
    if ((type == 'p' || type == 'v' || type == 's' || type == '.') && slot == 0) {
        out << "null";
        return;
    }
    switch (type) {
        case 'f': writeFloat(out, static_cast<std::uint32_t>(slot)); return;
        case 's':
        case '.': writeJsonString(out, text); return;
        case 'u': writeHex(out, slot); return;
        case 'p': writeHex(out, filled != nullptr && !filled->empty() ? (*filled)[0] : 0); return;
        case 'v':
            out << '[';
            for (std::size_t i = 0; i < 3; ++i) {
                out << (i == 0 ? "" : ",");
                writeFloat(out, filled != nullptr && i < filled->size() ? static_cast<std::uint32_t>((*filled)[i]) : 0);
            }
            out << ']';
            return;
        default: out << static_cast<std::int32_t>(static_cast<std::uint32_t>(slot));
    }
}

}  // namespace

void writeTraceRecordJson(const TraceRecord& record, std::ostream& out) {
    out << "{\"frame\":" << record.frame << ",\"tick\":" << record.tick << ",\"kind\":";
    writeJsonString(out, record.kind == RecordKind::native ? "native" : "event");
    out << ",\"name\":";
    writeJsonString(out, record.name());
    if (record.kind == RecordKind::native) {
        const std::size_t fixed = record.argTypes == nullptr ? 0 : std::strcspn(record.argTypes, ".");
        char hash[24];
        std::snprintf(hash, sizeof hash, "0x%016llX", static_cast<unsigned long long>(record.hash));
        out << ",\"hash\":\"" << hash << "\",\"game\":";
        writeJsonString(out, record.gameName != nullptr ? record.gameName : "?");
        out << ",\"args\":[";
        std::size_t pointers = 0;
        for (std::size_t i = 0; i < record.args.size(); ++i) {
            const char type = record.argTypes == nullptr ? 'i' : (i < fixed ? record.argTypes[i] : '.');
            const bool pointer = (type == 'p' || type == 'v') && record.args[i] != 0;
            const std::vector<std::uint64_t>* filled = pointer && pointers < record.outs.size() ? &record.outs[pointers]
                                                                                                : nullptr;
            pointers += pointer ? 1 : 0;
            out << (i == 0 ? "" : ",");
            writeArgument(out, type, record.args[i], i < record.texts.size() ? record.texts[i] : "", filled);
        }
        out << "],\"result\":[";
        // The game's copy of a literal text is named by its text: its address differs from run to run.
        const bool textResult = record.native == Native::literalText && !record.result.empty() &&
                                record.result[0] != 0 && !record.texts.empty();
        for (std::size_t i = 0; i < record.result.size(); ++i) {
            out << (i == 0 ? "" : ",");
            if (i == 0 && textResult) {
                writeJsonString(out, record.texts.back());
            } else {
                writeHex(out, record.result[i]);
            }
        }
        out << "]";
    } else {
        out << ",\"detail\":";
        writeJsonString(out, record.detail);
        if (!record.args.empty()) {
            out << ",\"args\":[";
            for (std::size_t i = 0; i < record.args.size(); ++i) out << (i == 0 ? "" : ",") << record.args[i];
            out << "]";
        }
        if (!record.texts.empty()) {
            out << ",\"texts\":[";
            for (std::size_t i = 0; i < record.texts.size(); ++i) {
                out << (i == 0 ? "" : ",");
                writeJsonString(out, record.texts[i]);
            }
            out << "]";
        }
    }
    out << "}\n";
}

void writeTraceJson(const Trace& trace, std::ostream& out) {
    for (const TraceRecord& record : trace.records) {
        writeTraceRecordJson(record, out);
    }
}

}  // namespace sim
