// A run's story as JSON lines: each item's line written, and read back item by item beside it,
// refusing a file that is not one, is of another version, is damaged or was cut short.
#include "sim/report/storyFile.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <ostream>

#include "sim/natives/nativeTable.h"
#include "sim/record/inputFile.h"
#include "sim/record/jsonLine.h"
#include "sim/record/printableText.h"

namespace sim {
namespace {

// Written in the header and compared by readStory(), so a changed name makes every trace written
// before it unreadable.
constexpr const char* formatName = "cinderhoof-sim trace";

// The parts of the story file's lines, each written as the stream goes: a slot in hex ("0x1F", or
// with leading zeros to `digits` digits), a text as a JSON string, a list of texts.
struct Hex {
    std::uint64_t value;
    int digits = 0;
};
std::ostream& operator<<(std::ostream& out, Hex hex) { return out << '"' << hexText(hex.value, hex.digits) << '"'; }

// Holds its own copy of the text, so it can be made from a temporary; Texts below only refers to
// its list, which must live until the line is written.
struct Quoted {
    std::string text;
};
std::ostream& operator<<(std::ostream& out, const Quoted& quoted) {
    writeJsonString(out, quoted.text);
    return out;
}

struct Texts {
    const std::vector<std::string>& texts;
};
std::ostream& operator<<(std::ostream& out, const Texts& list) {
    out << '[';
    for (std::size_t i = 0; i < list.texts.size(); ++i) out << (i == 0 ? "" : ",") << Quoted{list.texts[i]};
    return out << ']';
}

// A scenario's note, or its edit of the settings file, with the frame it came at.
void writeNoteLine(std::ostream& out, const char* kind, const ScenarioNote& note) {
    // The two kinds differ only in their name, and readStory() reads both with the same fields.
    out << "{\"frame\":" << note.frame << ",\"kind\":\"" << kind << "\",\"text\":" << Quoted{note.text} << "}\n";
}

// A float as a number that reads back to the same bits, or its bits in hex when it is no number.
struct Float {
    // Kept as bits and not as a float, so that what is no number keeps its exact pattern on the
    // way out and back.
    std::uint32_t bits;
};
std::ostream& operator<<(std::ostream& out, Float written) {
    const float value = std::bit_cast<float>(written.bits);
    // JSON has no infinity or NaN, so these become a string of their bits: infinity is
    // \"0x7F800000\" in quotes. On reading, Fields::floatBitsOf() tells the two forms apart by
    // whether the value is a text or a number.
    if (!std::isfinite(value)) return out << Hex{written.bits, 8};
    char buffer[40];
    // Nine significant digits are enough to bring any finite float back to the same bits: the
    // float nearest 0.1 is written 0.100000001, while six digits would merge neighbouring floats.
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
    return out << buffer;
}

// An argument in the form its type suggests: floats as numbers, texts as strings (null for none),
// the rest as signed 32-bit values, whole slots in hex. An out-pointer is written as what the game
// left in it (its address differs from run to run): one slot in hex, a vector as three numbers.
void writeArgument(std::ostream& out, char type, std::uint64_t slot, const std::string& text,
                   const std::vector<std::uint64_t>* filled) {
    // Only pointers and texts have a null; a zero in any other type is a value and is written as
    // one. The reader turns null back into a slot of 0 and keeps no filled value for it.
    if ((type == 'p' || type == 'v' || type == 's' || type == '.') && slot == 0) {
        out << "null";
        return;
    }
    switch (type) {
        case 'f': out << Float{static_cast<std::uint32_t>(slot)}; return;
        case 's':
        case '.': out << Quoted{text}; return;
        case 'u': out << Hex{slot}; return;
        // A pointer whose filled value was not recorded is written as 0, and in a vector each
        // missing number as 0, so the line keeps the form the reader asks for.
        case 'p': out << Hex{filled != nullptr && !filled->empty() ? (*filled)[0] : 0}; return;
        case 'v':
            out << '[';
            for (std::size_t i = 0; i < 3; ++i) {
                out << (i == 0 ? "" : ",")
                    << Float{filled != nullptr && i < filled->size() ? static_cast<std::uint32_t>((*filled)[i]) : 0};
            }
            out << ']';
            return;
        // Only the low 32 bits count, read as signed: a slot of 0xFFFFFFFF is written -1, and
        // readNative() makes 0xFFFFFFFF of it again.
        default: out << static_cast<std::int32_t>(static_cast<std::uint32_t>(slot));
    }
}

}  // namespace

void writeTraceRecordJson(const TraceRecord& record, std::ostream& out) {
    const bool native = record.kind == RecordKind::native;
    out << "{\"frame\":" << record.frame << ",\"tick\":" << record.tick
        << ",\"kind\":" << Quoted{native ? "native" : "event"} << ",\"name\":" << Quoted{record.name()};
    if (native) {
        // The position of the first '.', or the whole length when there is none, is the count of
        // fixed arguments. With the types \"if.\" it is 2: the first argument is an 'i', the
        // second an 'f', and those from the third on are '.', written as texts. With no types at
        // all, every argument is written as an integer.
        const std::size_t fixed = record.argTypes == nullptr ? 0 : std::strcspn(record.argTypes, ".");
        out << ",\"hash\":" << Hex{record.hash, 16}
            << ",\"game\":" << Quoted{record.gameName != nullptr ? record.gameName : "?"} << ",\"args\":[";
        // Counts the out-pointers met so far that are not null, because record.outs has an entry
        // for each of those and not for each argument. When a null 'p' comes before a filled 'v',
        // the vector's numbers are in outs[0].
        std::size_t pointers = 0;
        for (std::size_t i = 0; i < record.args.size(); ++i) {
            const char type = record.argTypes == nullptr ? 'i' : (i < fixed ? record.argTypes[i] : '.');
            const bool pointer = (type == 'p' || type == 'v') && record.args[i] != 0;
            const std::vector<std::uint64_t>* filled = pointer && pointers < record.outs.size() ? &record.outs[pointers]
                                                                                                : nullptr;
            // Counted after the lookup, and also when outs has run short, so that the later
            // pointers are still matched by their place.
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
                out << Quoted{record.texts.back()};
            } else {
                out << Hex{record.result[i]};
            }
        }
        out << "]";
    } else {
        out << ",\"detail\":" << Quoted{record.detail};
        // Empty lists are left out of an event's line; readEvent() takes a missing one as empty
        // and then checks the counts against what the event needs.
        if (!record.args.empty()) {
            out << ",\"args\":[";
            for (std::size_t i = 0; i < record.args.size(); ++i) out << (i == 0 ? "" : ",") << record.args[i];
            out << "]";
        }
        if (!record.texts.empty()) out << ",\"texts\":" << Texts{record.texts};
    }
    out << "}\n";
}

// The header is written on construction, so it is the first line, where readStory() looks for it.
// The writer refers to the caller's stream and does not own it: the stream must outlive the
// writer.
StoryWriter::StoryWriter(std::ostream& out, const StoryHeader& header) : out_(out) {
    out_ << "{\"trace\":" << Quoted{formatName} << ",\"version\":" << storyFormatVersion
         << ",\"scenario\":" << Quoted{header.scenario} << ",\"frameMs\":" << header.frameMs
         << ",\"frames\":" << header.frames << "}\n";
}

void StoryWriter::record(const TraceRecord& record) { writeTraceRecordJson(record, out_); }

void StoryWriter::names(const WorldNames& names) {
    // This line has no frame, and readStory() counts \"names\" among the kinds without one; adding
    // or dropping a frame here means changing that list too.
    out_ << "{\"kind\":\"names\",\"player\":" << names.player << ",\"models\":[";
    const char* comma = "";
    for (const auto& [hash, name] : names.models) {
        out_ << comma << '[' << Hex{hash} << ',' << Quoted{name} << ']';
        comma = ",";
    }
    out_ << "],\"entities\":[";
    comma = "";
    for (const WorldNames::Named& entity : names.entities) {
        // A bare list without field names: readNames() takes the five values by their place, so
        // the order here and there must change together.
        out_ << comma << '[' << entity.handle << ',' << Hex{entity.model} << ',' << entity.mount << ','
             << entity.lastMount << ',' << entity.weaponObject << ']';
        comma = ",";
    }
    out_ << "]}\n";
}

void StoryWriter::note(const ScenarioNote& note) { writeNoteLine(out_, "note", note); }

void StoryWriter::settingsEdited(const ScenarioNote& note) { writeNoteLine(out_, "settingsEdited", note); }

// The field names are the contract with readSample(), and some differ from the members:
// bulletCount is \"counter\" and playerModel is \"model\".
void StoryWriter::frameEnd(const FrameSample& sample) {
    out_ << "{\"frame\":" << sample.frame
         << ",\"kind\":\"frameEnd\",\"transformed\":" << (sample.transformed ? "true" : "false")
         << ",\"counter\":" << sample.bulletCount << ",\"player\":" << sample.player
         << ",\"model\":" << Hex{sample.playerModel} << ",\"settingsWrites\":" << sample.settingsWrites
         << ",\"settingsEdits\":" << sample.settingsEdits
         << ",\"scriptEnded\":" << (sample.scriptEnded ? "true" : "false") << "}\n";
}

// The expectations go before the \"end\" line because readStory() refuses any line that follows
// it; the \"end\" line is also its only sign that the trace is whole.
void StoryWriter::end(const RunResult& run) {
    for (const ExpectationResult& e : run.expectations) {
        out_ << "{\"kind\":\"expectation\",\"line\":" << e.line << ",\"frame\":" << e.frame
             << ",\"lastFrame\":" << e.lastFrame << ",\"brokenAt\":" << e.brokenAt
             << ",\"description\":" << Quoted{e.description} << ",\"failure\":" << Quoted{e.failure} << "}\n";
    }
    out_ << "{\"kind\":\"end\",\"frames\":" << run.frames << ",\"lengthMs\":" << run.lengthMs
         << ",\"nativeCalls\":" << run.nativeCalls << ",\"violations\":" << Texts{run.violations}
         << ",\"errors\":" << Texts{run.errors} << "}\n";
    // Pushes the last lines out now, so a write that fails shows in the stream's state as soon as
    // this returns.
    out_.flush();
}

namespace {

// Reads the fields of one line, keeping the first thing wrong with them.
class Fields {
public:
    // Only refers to the line, which must outlive this object. A getter that fails notes the
    // problem and answers zero, false or empty, so a caller can read all its fields in a row, but
    // must look at `problem` before it uses any of them.
    explicit Fields(const JsonValue& line) : line_(line) {}
    std::string problem;

    const JsonValue* get(const char* name, JsonValue::Type type, const char* what) {
        const JsonValue* value = line_.field(name);
        if (value == nullptr || value->type != type) {
            fail(std::string("its \"") + name + "\" is missing or not " + what);
            return nullptr;
        }
        return value;
    }
    template <class Integer>
    Integer integer(const char* name) {
        const JsonValue* value = get(name, JsonValue::Type::number, "a whole number");
        return value != nullptr ? integerOf<Integer>(*value, name) : Integer{};
    }
    template <class Integer>
    Integer integerOf(const JsonValue& value, const char* name) {
        Integer result{};
        const char* first = value.text.data();
        const char* last = first + value.text.size();
        // The whole text must be used up and fit the type: \"1.5\" stops at the dot, 4294967296 is
        // too big for 32 unsigned bits, and -1 is refused for an unsigned type. A refused number
        // may still leave a part in the result (1 for \"1.5\"), so only `problem` tells whether it
        // counts.
        const auto [end, error] = std::from_chars(first, last, result);
        if (value.type != JsonValue::Type::number || error != std::errc{} || end != last) {
            fail(std::string("its \"") + name + "\" holds " + (value.text.empty() ? "something" : value.text) +
                 ", which is no whole number of the right size");
        }
        return result;
    }
    std::uint64_t hexOf(const JsonValue& value, const char* name) {
        std::uint64_t result = 0;
        const std::string& text = value.text;
        // At least one digit must follow the \"0x\", every character after it must be a hex digit,
        // and the value must fit 64 bits: \"0x\" and \"0x1G\" are both refused.
        if (value.type == JsonValue::Type::text && text.size() > 2 && text.compare(0, 2, "0x") == 0) {
            const auto [end, error] = std::from_chars(text.data() + 2, text.data() + text.size(), result, 16);
            if (error == std::errc{} && end == text.data() + text.size()) return result;
        }
        fail(std::string("its \"") + name + "\" holds no hex number \"0x...\"");
        return 0;
    }
    std::uint64_t hex(const char* name) {
        const JsonValue* value = get(name, JsonValue::Type::text, "a hex number \"0x...\"");
        return value != nullptr ? hexOf(*value, name) : 0;
    }
    // A float written as a number, or as its bits in hex when it is no number.
    std::uint32_t floatBitsOf(const JsonValue& value, const char* name) {
        if (value.type == JsonValue::Type::text) return static_cast<std::uint32_t>(hexOf(value, name));
        if (value.type == JsonValue::Type::number) {
            char* end = nullptr;
            const float result = std::strtof(value.text.c_str(), &end);
            // strtof stops at the first character it cannot use, so reaching the text's end shows
            // that all of it was the number.
            if (end == value.text.c_str() + value.text.size()) return std::bit_cast<std::uint32_t>(result);
        }
        fail(std::string("its \"") + name + "\" holds no float");
        return 0;
    }
    std::string text(const char* name) {
        const JsonValue* value = get(name, JsonValue::Type::text, "a text");
        return value != nullptr ? value->text : std::string();
    }
    bool boolean(const char* name) {
        const JsonValue* value = get(name, JsonValue::Type::boolean, "true or false");
        return value != nullptr && value->boolean;
    }
    const std::vector<JsonValue>& array(const char* name) {
        // The answer is a reference, so the empty list given on failure has to outlive the call.
        static const std::vector<JsonValue> none;
        const JsonValue* value = get(name, JsonValue::Type::array, "a list");
        return value != nullptr ? value->items : none;
    }
    std::vector<std::string> texts(const char* name) {
        std::vector<std::string> result;
        for (const JsonValue& item : array(name)) {
            if (item.type != JsonValue::Type::text)
                fail(std::string("its \"") + name + "\" holds something not a text");
            result.push_back(item.text);
        }
        return result;
    }
    void fail(const std::string& what) {
        // The first problem is kept because later ones often only follow from it: a missing field
        // reads as 0, and that 0 may then fail a check of its own.
        if (problem.empty()) problem = what;
    }

private:
    const JsonValue& line_;
};

// Found by the wrapper's name, the one the writer puts in \"name\"; the answer points into the
// table, or is null when no row has that name.
const NativeRow* nativeNamed(const std::string& name) {
    for (std::size_t i = 0; i < nativeRowCount(); ++i) {
        if (name == nativeRows()[i].wrapper) return &nativeRows()[i];
    }
    return nullptr;
}

// The event of that name, and how many numbers and texts it carries at least.
struct EventShape {
    Event event;
    std::size_t args;
    std::size_t texts;
};

// The event list is expanded here into one comparison for each event, with the name as the source
// spells it, so an event added to that list can be read without a change here. The two counts are
// the least that readEvent() accepts.
std::optional<EventShape> eventNamed(const std::string& name) {
#define EVENT(eventName, args, texts) \
    if (name == #eventName) return EventShape{Event::eventName, args, texts};
#include "sim/record/eventList.h"
#undef EVENT
    return std::nullopt;
}

void readNative(Fields& f, TraceRecord& record) {
    const NativeRow* row = nativeNamed(f.text("name"));
    if (row == nullptr) return f.fail("it names a native the simulator's table does not have");
    const std::uint64_t hash = f.hex("hash");
    // The name and the hash must agree with the same row, so a trace whose table gave this native
    // another hash is refused rather than told wrongly. A hash that could not be read has already
    // left its own problem.
    if (f.problem.empty() && hash != row->hash) return f.fail("its hash is not the one of the native it names");
    // This replaces the whole record, so whatever was set in it before is lost; readStory()
    // therefore stamps the frame and the tick only after this function returns.
    record = nativeRecord(*row);
    const std::vector<JsonValue>& args = f.array("args");
    const std::size_t fixed = fixedArgCount(*row);
    // Too few arguments are always refused, too many only when the native takes no variable ones:
    // with 2 fixed, 3 pass for a variadic native and fail for another.
    if (args.size() < fixed || (args.size() > fixed && !isVariadic(*row))) {
        return f.fail("it has " + std::to_string(args.size()) + " arguments where " + row->wrapper + " takes " +
                      std::to_string(fixed) + (isVariadic(*row) ? " or more" : ""));
    }
    // One text for each argument, empty where the argument is none, so that texts[i] belongs to
    // args[i] as the writer expects.
    record.texts.resize(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        const JsonValue& arg = args[i];
        const char type = i < fixed ? row->argTypes[i] : '.';
        std::uint64_t slot = 0;
        // Null is taken only where the writer can put it. For a float or an integer it goes on to
        // the switch, where it is refused as no number. No entry is added to outs, which keeps
        // outs in step with the pointers that are not null.
        if (arg.isNull() && (type == 'p' || type == 'v' || type == 's' || type == '.')) {
            record.args.push_back(0);
            continue;
        }
        switch (type) {
            case 'f': slot = f.floatBitsOf(arg, "args"); break;
            case 'u': slot = f.hexOf(arg, "args"); break;
            case 's':
            case '.':
                if (arg.type != JsonValue::Type::text) f.fail("a text argument is no text");
                record.texts[i] = arg.text;
                slot = 1;  // the text's place in memory is not kept, only that there was one
                break;
            case 'p':
                // The file holds what the pointer was filled with and not its address, so the
                // value goes to outs and the slot becomes 1, which only says that it was not null.
                // Writing the record again then gives the same value.
                record.outs.push_back({f.hexOf(arg, "args")});
                slot = 1;
                break;
            case 'v': {
                if (arg.type != JsonValue::Type::array || arg.items.size() != 3) {
                    f.fail("a vector's out-pointer holds no three numbers");
                    break;
                }
                std::vector<std::uint64_t> filled;
                for (const JsonValue& item : arg.items) filled.push_back(f.floatBitsOf(item, "args"));
                record.outs.push_back(std::move(filled));
                slot = 1;
                break;
            }
            // Through uint32_t, so that a negative number fills only the low half of the slot: -1
            // becomes 0xFFFFFFFF and not sixty-four set bits.
            default: slot = static_cast<std::uint32_t>(f.integerOf<std::int32_t>(arg, "args"));
        }
        record.args.push_back(slot);
    }
    for (const JsonValue& slot : f.array("result")) {
        // A literal text's copy is written as its text.
        const bool text = slot.type == JsonValue::Type::text && record.native == Native::literalText &&
                          record.result.empty() && slot.text.compare(0, 2, "0x") != 0;
        // For a text, 1 stands for an address that was not null. Only the first result slot may be
        // one, since the writer names no other by its text.
        record.result.push_back(text ? 1 : f.hexOf(slot, "result"));
    }
}

void readEvent(Fields& f, TraceRecord& record, const JsonValue& line) {
    const std::optional<EventShape> shape = eventNamed(f.text("name"));
    if (!shape) return f.fail("it names an event the simulator does not have");
    record.event = shape->event;
    record.detail = f.text("detail");
    // Both lists may be missing, as the writer leaves out empty ones, but one that is there must
    // be of the right type.
    if (const JsonValue* args = line.field("args")) {
        if (args->type != JsonValue::Type::array) return f.fail("its \"args\" is not a list");
        for (const JsonValue& arg : args->items) record.args.push_back(f.integerOf<std::uint64_t>(arg, "args"));
    }
    if (line.field("texts") != nullptr) record.texts = f.texts("texts");
    // The counts are a minimum: an event with more numbers or texts than its shape asks for is
    // still read, with all of them kept.
    if (record.args.size() < shape->args || record.texts.size() < shape->texts) {
        f.fail("its event carries " + std::to_string(record.args.size()) + " numbers and " +
               std::to_string(record.texts.size()) + " texts, where " + eventName(record.event) + " carries " +
               std::to_string(shape->args) + " and " + std::to_string(shape->texts) + " at least");
    }
}

// Answers whatever could be read; after a problem the names may be half filled, so readStory()
// looks at the problem before it tells them to the sink.
WorldNames readNames(Fields& f) {
    WorldNames names;
    names.player = f.integer<int>("player");
    for (const JsonValue& model : f.array("models")) {
        if (model.type != JsonValue::Type::array || model.items.size() != 2 ||
            model.items[1].type != JsonValue::Type::text) {
            f.fail("a model is not [hash, name]");
            break;
        }
        // A hash that comes twice keeps the name read last.
        names.models[static_cast<std::uint32_t>(f.hexOf(model.items[0], "models"))] = model.items[1].text;
    }
    for (const JsonValue& entity : f.array("entities")) {
        if (entity.type != JsonValue::Type::array || entity.items.size() != 5) {
            f.fail("an entity is not [handle, model, mount, last mount, weapon]");
            break;
        }
        names.entities.push_back({f.integerOf<int>(entity.items[0], "entities"),
                                  static_cast<std::uint32_t>(f.hexOf(entity.items[1], "entities")),
                                  f.integerOf<int>(entity.items[2], "entities"),
                                  f.integerOf<int>(entity.items[3], "entities"),
                                  f.integerOf<int>(entity.items[4], "entities")});
    }
    return names;
}

// A field that is missing or wrong leaves a zero or false that looks like a real state, so the
// sample counts only when the fields have no problem.
FrameSample readSample(Fields& f) {
    FrameSample sample;
    sample.frame = f.integer<std::uint64_t>("frame");
    sample.transformed = f.boolean("transformed");
    sample.bulletCount = f.integer<std::int32_t>("counter");
    sample.player = f.integer<int>("player");
    sample.playerModel = static_cast<std::uint32_t>(f.hex("model"));
    sample.settingsWrites = f.integer<std::uint64_t>("settingsWrites");
    sample.settingsEdits = f.integer<std::uint64_t>("settingsEdits");
    sample.scriptEnded = f.boolean("scriptEnded");
    return sample;
}

// Takes what was read so far and hands it back marked as refused, so a caller still gets the
// header when it was read before the fault.
StoryRead refused(StoryRead read, std::string message) {
    read.refused = true;
    read.message = std::move(message);
    return read;
}

}  // namespace

StoryRead readStoryFile(const std::string& path, StorySink* sink) {
    // Asked before opening, because on some systems a folder opens like a file and only fails on
    // the first read, which would be told as an empty trace.
    if (inputKind(path) == InputKind::directory) {
        return refused(StoryRead{}, "is a folder: name the trace file in it");
    }
    std::ifstream in(utf8Path(path), std::ios::binary);
    if (!in) {
        return refused(StoryRead{}, "cannot be opened: check the path and that the file is readable");
    }
    return readStory(in, sink);
}

// With a null sink the trace is only checked. With one, each item is told as soon as its line is
// read, so when the answer is refused the sink may already hold the items before the bad line;
// only a call of its end() says that the trace was whole.
StoryRead readStory(std::istream& in, StorySink* sink) {
    StoryRead read;
    std::string text;
    std::string error;
    if (!std::getline(in, text)) {
        return refused(read, "is empty: a trace of `cinderhoof-sim run --trace` opens with its header line");
    }
    std::uint64_t number = 1;
    const std::optional<JsonValue> header = parseJsonLine(text, error);
    const JsonValue* format = header ? header->field("trace") : nullptr;
    if (format == nullptr || format->text != formatName) {
        return refused(read, "is not a trace of `cinderhoof-sim run --trace`: its first line is no header naming \"" +
                                 std::string(formatName) +
                                 "\" (a diagnostic trace Cinderhoof-trace.bin is told with "
                                 "`cinderhoof-sim report` too, by its own first bytes)");
    }
    {
        Fields f(*header);
        // The version is judged before the other header fields, so a trace of another format is
        // told as such and not as damaged for lacking a field that its version did not have.
        const auto version = f.integer<std::uint32_t>("version");
        if (f.problem.empty() && version != storyFormatVersion) {
            return refused(read,
                           "is of format version " + std::to_string(version) + ", and this cinderhoof-sim reads " +
                               std::to_string(storyFormatVersion) +
                               ": make the trace again with this cinderhoof-sim (`run FILE --trace TRACE.jsonl`)");
        }
        read.header.scenario = f.text("scenario");
        read.header.frameMs = f.integer<std::uint32_t>("frameMs");
        read.header.frames = f.integer<std::uint64_t>("frames");
        if (f.problem.empty() && read.header.frameMs == 0) f.fail("its frame length is 0 ms");
        if (!f.problem.empty()) return refused(read, "is damaged: its header line: " + f.problem);
    }
    // The \"end\" line does not hold the frame length, so the run takes it from the header.
    read.run.frameMs = read.header.frameMs;
    bool ended = false;
    std::uint64_t lastFrame = 0;
    while (std::getline(in, text)) {
        ++number;
        const auto damaged = [&](const std::string& why) {
            return refused(read, "is damaged at line " + std::to_string(number) + ": " + why +
                                     ": make the trace again, or tell it from an undamaged copy");
        };
        // Tested before the line is parsed, so anything after the end is refused, even an empty
        // line; the newline that closes the \"end\" line starts no further one.
        if (ended) return damaged("a line follows the run's end");
        const std::optional<JsonValue> line = parseJsonLine(text, error);
        if (!line || line->type != JsonValue::Type::object) {
            return damaged(line ? "the line is no object" : "the line is no JSON (" + error + ")");
        }
        Fields f(*line);
        const std::string kind = f.text("kind");
        if (!f.problem.empty()) return damaged(f.problem);
        // Every line of the run but its outcome is stamped with its frame, which never goes back.
        const bool framed = kind != "names" && kind != "expectation" && kind != "end";
        // A line without a frame takes the last one, which leaves lastFrame as it was. Equal
        // frames are in order, since many items share one: after frame 7, another 7 or a 9 passes
        // and a 6 is refused.
        const std::uint64_t frame = framed ? f.integer<std::uint64_t>("frame") : lastFrame;
        if (f.problem.empty() && framed && frame < lastFrame) {
            return damaged("its frame " + std::to_string(frame) + " comes after frame " + std::to_string(lastFrame));
        }
        lastFrame = frame;
        if (kind == "native" || kind == "event") {
            TraceRecord record;  // an event's, until a native's row makes it a native's
            const auto tick = f.integer<std::uint32_t>("tick");
            if (kind == "native") {
                readNative(f, record);
            } else {
                readEvent(f, record, *line);
            }
            // Set after the reading, since readNative() replaces the whole record.
            record.frame = frame;
            record.tick = tick;
            if (!f.problem.empty()) return damaged(f.problem);
            if (sink != nullptr) sink->record(record);
        } else if (kind == "names") {
            const WorldNames names = readNames(f);
            if (!f.problem.empty()) return damaged(f.problem);
            if (sink != nullptr) sink->names(names);
        } else if (kind == "note" || kind == "settingsEdited") {
            const ScenarioNote note{frame, f.text("text")};
            if (!f.problem.empty()) return damaged(f.problem);
            if (sink != nullptr) (kind == "note" ? sink->note(note) : sink->settingsEdited(note));
        } else if (kind == "frameEnd") {
            const FrameSample sample = readSample(f);
            if (!f.problem.empty()) return damaged(f.problem);
            if (sink != nullptr) sink->frameEnd(sample);
        } else if (kind == "expectation") {
            ExpectationResult e;
            e.line = f.integer<int>("line");
            e.frame = f.integer<std::uint64_t>("frame");
            e.lastFrame = f.integer<std::uint64_t>("lastFrame");
            e.brokenAt = f.integer<std::uint64_t>("brokenAt");
            e.description = f.text("description");
            e.failure = f.text("failure");
            if (!f.problem.empty()) return damaged(f.problem);
            // Expectations are gathered here and reach the sink together with the run's outcome,
            // not one by one.
            read.run.expectations.push_back(std::move(e));
        } else if (kind == "end") {
            read.run.frames = f.integer<std::uint64_t>("frames");
            read.run.lengthMs = f.integer<std::uint32_t>("lengthMs");
            read.run.nativeCalls = f.integer<std::size_t>("nativeCalls");
            read.run.violations = f.texts("violations");
            read.run.errors = f.texts("errors");
            if (!f.problem.empty()) return damaged(f.problem);
            ended = true;
        } else {
            return damaged("its kind \"" + kind + "\" is none this cinderhoof-sim knows");
        }
    }
    // A file cut between two lines has nothing but good lines, so the missing \"end\" is the only
    // thing that shows the cut.
    if (!ended) {
        return refused(read, "is cut short after line " + std::to_string(number) +
                                 ": the run's end is missing (the run was stopped, or the file cut); nothing is told "
                                 "from half a trace: make it again with a run that ends");
    }
    // Told last, once the whole file has been read without a fault, with the expectations gathered
    // on the way.
    if (sink != nullptr) sink->end(read.run);
    return read;
}

}  // namespace sim
