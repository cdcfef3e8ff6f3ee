// The replay: a cursor over the trace's records, moved by the plug-in's own calls.
#include "sim/replay/replaySession.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <ostream>

#include "diagnostic/recordedNatives.h"
#include "input/keyStateTable.h"
#include "plugin/registration.h"
#include "plugin/scriptMain.h"
#include "sim/host/pluginState.h"
#include "sim/natives/nativeTable.h"
#include "sim/record/printableText.h"
#include "state/scriptState.h"

namespace sim::replay {
namespace {

using traceFormat::Tag;

// Thrown to end the plug-in's run from inside a seam, with the replay's outcome: the plug-in has no
// handler of its own, so it unwinds.
using ReplayStop = ReplayOutcome;

// slots is the memory whose address the plug-in gets and writes to directly. seen is a copy from
// the last synchronisation, so a slot that differs between the two was written by the plug-in
// since then.
struct GlobalBlock {
    std::array<std::uint64_t, traceFormat::globalSlotCount> slots{};
    std::array<std::uint64_t, traceFormat::globalSlotCount> seen{};
};

// The trace's records at the replay's place, read a frame at a time. The frame read before stays,
// so that a record handed out holds until the frame after the next is read.
class Cursor {
public:
    explicit Cursor(const TraceFile& trace) : frames_(trace) {}
    // Where a record lies: its frame's block and its place in the frame.
    struct Place {
        TraceFrames::Position block;
        std::size_t index = 0;
    };
    // The record at the cursor, or none at the trace's end.
    const TraceEntry* peek() {
        while (at_ >= current_.size()) {
            if (ended_) return nullptr;
            previous_.swap(current_);
            block_ = frames_.position();
            at_ = 0;
            if (!frames_.next(current_)) {
                ended_ = true;
                if (!frames_.problem().empty()) throw ReplayStop{2, frames_.problem()};
            }
        }
        return &current_[at_];
    }
    const TraceEntry& take() {
        const TraceEntry* entry = peek();
        ++at_;
        return *entry;
    }
    bool at(Tag tag) {
        const TraceEntry* entry = peek();
        return entry != nullptr && entry->tag == tag;
    }
    Place place() {
        peek();
        return Place{block_, at_};
    }
    void moveTo(const Place& place) {
        frames_.seek(place.block);
        current_.clear();
        ended_ = false;
        at_ = 0;
        peek();
        at_ = place.index;
    }

private:
    TraceFrames frames_;
    std::vector<TraceEntry> current_;
    std::vector<TraceEntry> previous_;
    TraceFrames::Position block_;
    std::size_t at_ = 0;
    bool ended_ = false;
};

struct Session {
    const TraceFile* trace = nullptr;
    Cursor* cursor = nullptr;
    std::ostream* notes = nullptr;
    std::uint64_t frame = 0;
    std::uint64_t calls = 0;
    // Set between taking and releasing the lock outside a delivery; keyboard messages are held
    // back meanwhile.
    bool inKeyQuery = false;
    // Set while the plug-in's keyboard handler runs, so that its own calls are told apart from the
    // script's.
    bool delivering = false;
    std::uint32_t deliveringTick = 0;
    ScriptFunction script = nullptr;
    KeyboardHandler handler = nullptr;

    std::uint64_t hash = 0;
    std::vector<std::uint64_t> arguments{};
    std::array<std::uint64_t, 32> results{};
    std::deque<std::string> texts{};  // game texts handed out, kept for the whole replay
    std::map<int, GlobalBlock> globals{};
    std::vector<int> globalOrder{};  // the recorder's numbering: the order the globals were obtained
};

// Points at replayTrace's local Session and is null outside a replay. The functions that use it
// must not be called then.
Session* session = nullptr;

std::string quoted(const std::string& text, bool isNull) {
    // Escaping comes before shortening, so the limit applies to the text as shown. A null text is
    // written without quotes and so differs from an empty one.
    return isNull ? "null" : "\"" + shortened(printable(text)) + "\"";
}

// A slot as the natives table's letter for it suggests: floats as numbers, the rest as integers.
std::string slotText(char type, std::uint64_t value) {
    if (type == 'f') {
        char text[32];
        std::snprintf(text, sizeof text, "%.9g",
                      static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(value))));
        return text;
    }
    if (type == 'u') {
        return hexText(value);
    }
    return std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
}

// A native call in words, its arguments as the trace holds them.
std::string nativeCallText(std::uint64_t hash, const std::vector<TraceEntry::Argument>& arguments) {
    const NativeRow* row = findNative(hash);
    std::string words = (row != nullptr ? std::string(row->wrapper) : "native " + hexText(hash)) + "(";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const TraceEntry::Argument& argument = arguments[i];
        words += i == 0 ? "" : ", ";
        if (argument.kind == 's') {
            words += quoted(argument.text, argument.textNull);
        } else if (argument.kind == '4' || argument.kind == 'V') {
            words += argument.value != 0 ? "&out" : "null";
        } else {
            // A value slot is one of the row's fixed arguments (the texts past them are 's'); an
            // unknown native's read as integers.
            words += slotText(row != nullptr ? row->argTypes[i] : 'i', argument.value);
        }
    }
    return words + ")";
}

std::string describeEntry(const TraceEntry& entry) {
    const auto number = [&entry](std::size_t i) {
        return i < entry.numbers.size() ? std::to_string(entry.numbers[i]) : std::string();
    };
    const auto text = [&entry](std::size_t i) {
        return i < entry.texts.size() ? quoted(entry.texts[i], entry.textsNull[i]) : std::string("?");
    };
    switch (entry.tag) {
        case Tag::native:
        case Tag::unknownNative: return nativeCallText(entry.hash, entry.arguments);
        case Tag::wait: return "scriptWait(" + number(0) + ")";
        case Tag::global: return "getGlobalPtr(" + number(0) + ")";
        case Tag::peds: return "worldGetAllPeds(capacity " + number(0) + ")";
        case Tag::tick: return "the tick count";
        case Tag::calendar: return "the calendar time";
        case Tag::profileRead:
            return "a settings read of [" + entry.texts[0] + "] " + entry.texts[1] + " (default " + number(0) +
                   ") in " + text(2);
        case Tag::profileWrite:
            return "a settings write of [" + entry.texts[0] + "] " + entry.texts[1] + "=" + entry.texts[2] + " in " +
                   text(3);
        case Tag::fileStatus: return "the status of " + text(0);
        case Tag::errorMessage: return "the text of error " + number(0);
        case Tag::scriptReturned: return "the script's return";
        case Tag::scriptStart: return "the script's start";
        case Tag::frameStart: return "the start of frame " + number(0);
        case Tag::keyMessage: return "a message of key " + hexText(static_cast<std::uint64_t>(entry.numbers[0]));
        case Tag::keyNamed:
            return "key " + hexText(static_cast<std::uint64_t>(entry.numbers[0])) + " named by the settings";
        case Tag::end: return "the end of the recording";
        case Tag::frameOverCap: return "a frame too large for the trace's cap";
    }
    return "?";
}

[[noreturn]] void diverge(const std::string& called, const std::string& recorded) {
    throw ReplayStop{1, "diverged in frame " + std::to_string(session->frame) + ": the plug-in made " + called +
                            " where the trace has " + recorded};
}

// A trace that was cut short also ends with exit code 0; only the wording differs. This always
// throws, so the code after a call of it is not reached.
void finish() {
    const TraceFile& trace = *session->trace;
    throw ReplayStop{
        0, std::string(trace.whole ? "replayed the whole trace" : "replayed the trace up to where it was cut short") +
               ": frames " + std::to_string(trace.firstFrame) + " to " + std::to_string(trace.lastFrame) + ", " +
               std::to_string(session->calls) + " calls, each as recorded"};
}

void setKeyRecord(std::uint32_t key, const std::int64_t* fields) {
    // A code beyond the table is ignored. Otherwise fields must point at four numbers, in the
    // order of KeyRecord's members.
    if (key >= keyTableSize) {
        return;
    }
    keyStateTable.records[key] = KeyRecord{static_cast<std::uint32_t>(fields[0]), static_cast<std::int32_t>(fields[1]),
                                           static_cast<std::int32_t>(fields[2]), static_cast<std::int32_t>(fields[3])};
}

// Hands the recorded keyboard messages at the cursor to the plug-in's handler, as the window
// thread did then. Never inside a key query: the recorder kept messages out of those.
void deliverKeys() {
    Session& s = *session;
    if (s.inKeyQuery || s.delivering) {
        return;
    }
    while (s.cursor->at(Tag::keyMessage)) {
        const TraceEntry& message = s.cursor->take();
        const std::vector<std::int64_t>& n = message.numbers;
        s.delivering = true;
        s.deliveringTick = n[7] != 0 ? static_cast<std::uint32_t>(n[8]) : 0;
        if (s.handler != nullptr) {
            s.handler(static_cast<unsigned long>(n[0]), static_cast<unsigned short>(n[1]),
                      static_cast<unsigned char>(n[2]), static_cast<int>(n[3]), static_cast<int>(n[4]),
                      static_cast<int>(n[5]), static_cast<int>(n[6]));
        }
        s.delivering = false;
    }
}

// The next record the plug-in's call must match: keys delivered first, the end of the recording
// ending the replay.
const TraceEntry& next(Tag tag, const std::string& called) {
    deliverKeys();
    Session& s = *session;
    const TraceEntry* entry = s.cursor->peek();
    if (entry == nullptr || entry->tag == Tag::end) {
        finish();
    }
    if (entry->tag != tag) {
        diverge(called, describeEntry(*entry));
    }
    ++s.calls;
    return s.cursor->take();
}

// The next record, which must answer what the plug-in asked: of its tag, beginning with its numbers
// and texts. One function tells both in words.
const TraceEntry& next(TraceEntry asked) {
    asked.textsNull.resize(asked.texts.size());
    const std::string called = describeEntry(asked);
    const TraceEntry& entry = next(asked.tag, called);
    const auto begins = [](const auto& whole, const auto& start) {
        return whole.size() >= start.size() && std::equal(start.begin(), start.end(), whole.begin());
    };
    if (!begins(entry.numbers, asked.numbers) || !begins(entry.texts, asked.texts)) {
        diverge(called, describeEntry(entry));
    }
    return entry;
}

// Each key a frame-start record names as set, with its record's four numbers: a key's slot holds
// the key and those, or the one number noKey for none (traceFormat.h).
template <class Each>
void eachNamedKey(const std::vector<std::int64_t>& n, Each each) {
    for (std::size_t i = 8, slot = 0; slot < traceFormat::keySettingCount; ++slot) {
        const auto key = static_cast<std::uint32_t>(n[i]);
        if (key == traceFormat::noKey) {
            ++i;
            continue;
        }
        each(key, &n[i + 1]);
        i += 5;
    }
}

// The plug-in's state at the start of a frame against the recorded one, field by field as the
// recorder wrote them (traceFormat.h), and the record of each key the settings named.
void checkFrameStart(const TraceEntry& entry) {
    const std::vector<std::int64_t>& n = entry.numbers;
    const auto check = [&entry](const std::string& what, std::int64_t replayed, std::int64_t recorded) {
        if (replayed == recorded) return;
        throw ReplayStop{1, "diverged by the start of frame " + std::to_string(entry.frame) + ": the plug-in's " +
                                what + " is " + std::to_string(replayed) + " where the trace has " +
                                std::to_string(recorded)};
    };
    check("transformed state", scriptState.transformed ? 1 : 0, n[1]);
    check("saved model", scriptState.savedModel, n[2]);
    check("body flame", scriptState.bodyFlame, n[3]);
    check("muzzle flame", scriptState.muzzleFlame, n[4]);
    check("bullet count", scriptState.bulletCount, n[5]);
    check("last spit tick", scriptState.lastSpitTick, n[6]);
    check("spat state", scriptState.hasSpat ? 1 : 0, n[7]);
    eachNamedKey(n, [&check](std::uint32_t key, const std::int64_t* fields) {
        if (key >= keyTableSize) return;
        const KeyRecord& record = keyStateTable.records[key];
        const std::string of = "key " + hexText(key) + "'s ";
        check(of + "tick", record.tick, fields[0]);
        check(of + "host flag 5", record.hostFlag5, fields[1]);
        check(of + "host flag 6", record.hostFlag6, fields[2]);
        check(of + "release", record.released, fields[3]);
    });
}

void applyFrameStart(const TraceEntry& entry) {
    const std::vector<std::int64_t>& n = entry.numbers;
    scriptState.transformed = n[1] != 0;
    scriptState.savedModel = static_cast<std::uint32_t>(n[2]);
    scriptState.bodyFlame = static_cast<int>(n[3]);
    scriptState.muzzleFlame = static_cast<int>(n[4]);
    scriptState.bulletCount = static_cast<std::int32_t>(n[5]);
    scriptState.lastSpitTick = static_cast<std::uint32_t>(n[6]);
    scriptState.hasSpat = n[7] != 0;
    eachNamedKey(n, setKeyRecord);
}

// After a wait: the messages of the wait, then the new frame's recorded state, checked.
void startNextFrame() {
    deliverKeys();
    Session& s = *session;
    if (s.cursor->at(Tag::frameStart)) {
        const TraceEntry& entry = s.cursor->take();
        s.frame = entry.frame;
        checkFrameStart(entry);
    }
}

}  // namespace

ReplayOutcome replayTrace(const TraceFile& trace, std::ostream& notes) {
    Cursor cursor(trace);
    Session s{.trace = &trace, .cursor = &cursor, .notes = &notes};
    session = &s;
    resetPluginState();
    // From the script's start when the trace holds it, else from the first frame whose recorded state
    // lets the loop resume: a frame that began inside a sequence (its waits) cannot be resumed, and
    // fails in its first call, so the next is tried.
    const bool fromStart = trace.fromScriptStart;
    Cursor::Place resumeFrom{{0, trace.runs.empty() ? 0 : trace.runs.front().from}, 0};
    std::uint64_t resumeFrame = 0;
    for (;;) {
        try {
            attachPlugin(nullptr);
            if (fromStart) {
                s.frame = cursor.take().frame;
                s.script();
                next(Tag::scriptReturned, "the script's return");
                finish();
            }
            cursor.moveTo(resumeFrom);
            while (cursor.peek() != nullptr && !cursor.at(Tag::frameStart)) cursor.take();
            if (cursor.peek() == nullptr) {
                throw ReplayStop{2, "the trace's kept part holds no frame it can be resumed at"};
            }
            resumeFrom = cursor.place();
            const TraceEntry& start = cursor.take();
            s.frame = resumeFrame = start.frame;
            applyFrameStart(start);
            notes << "the trace's oldest frames were overwritten (it reached its cap): replaying from frame " << s.frame
                  << ", with the plug-in's state recorded there\n";
            for (;;) {
                runFrame();
                scriptWait(0);
            }
        } catch (const ReplayStop& stop) {
            if (stop.exitCode == 1 && !fromStart && s.frame == resumeFrame) {
                notes << "frame " << s.frame << " began inside a sequence; trying the next frame\n";
                ++resumeFrom.index;
                resetPluginState();
                s.globals.clear();
                s.globalOrder.clear();
                s.inKeyQuery = false;
                continue;
            }
            session = nullptr;
            return stop;
        }
    }
}

void replayScriptRegister(HINSTANCE__*, ScriptFunction script) { session->script = script; }
void replayScriptUnregister(HINSTANCE__*) {}
void replayKeyboardHandlerRegister(KeyboardHandler handler) { session->handler = handler; }
void replayKeyboardHandlerUnregister(KeyboardHandler) { session->handler = nullptr; }

void replayScriptWait(unsigned long milliseconds) {
    Session& s = *session;
    const TraceEntry& entry = next({.tag = Tag::wait, .numbers = {static_cast<std::int64_t>(milliseconds)}});
    // What the plug-in wrote to its globals since the last wait must be what the game's globals held
    // then; what the game changed on its own is taken over.
    std::map<std::pair<int, std::uint32_t>, std::uint64_t> recorded;
    for (std::size_t i = 1; i + 2 < entry.numbers.size(); i += 3) {
        const auto global = static_cast<std::size_t>(entry.numbers[i]) - 1;
        if (global < s.globalOrder.size()) {
            recorded[{s.globalOrder[global], static_cast<std::uint32_t>(entry.numbers[i + 1])}] =
                static_cast<std::uint64_t>(entry.numbers[i + 2]);
        }
    }
    for (auto& [index, block] : s.globals) {
        for (std::uint32_t slot = 0; slot < traceFormat::globalSlotCount; ++slot) {
            const auto found = recorded.find({index, slot});
            if (block.slots[slot] != block.seen[slot]) {
                const std::uint64_t wanted = found != recorded.end() ? found->second : block.seen[slot];
                if (block.slots[slot] != wanted) {
                    throw ReplayStop{1, "diverged in frame " + std::to_string(s.frame) +
                                            ": by its wait the plug-in wrote " + hexText(block.slots[slot]) +
                                            " to slot " + std::to_string(slot) + " of global " + std::to_string(index) +
                                            " where the game's global held " + hexText(wanted)};
                }
            } else if (found != recorded.end()) {
                block.slots[slot] = found->second;
            }
            block.seen[slot] = block.slots[slot];
        }
    }
    startNextFrame();
}

// A native call comes in three steps: this one sets the hash and drops the old arguments, each
// push adds a slot, and replayNativeCall matches the whole and answers.
void replayNativeInit(std::uint64_t hash) {
    session->hash = hash;
    session->arguments.clear();
}

void replayNativePush64(std::uint64_t slot) { session->arguments.push_back(slot); }

std::uint64_t* replayNativeCall() {
    Session& s = *session;
    const int index = recordedNativeIndex(s.hash);
    const char* shape = index >= 0 ? recordedNative(static_cast<std::size_t>(index)).arguments : "";
    const std::size_t fixed = std::strcspn(shape, ".");
    // The call as the trace holds one: a text's contents, an out-pointer's presence, a slot's value.
    std::vector<TraceEntry::Argument> arguments(s.arguments.size());
    for (std::size_t i = 0; i < s.arguments.size(); ++i) {
        TraceEntry::Argument& argument = arguments[i];
        argument.kind = index < 0 ? 'v' : i < fixed ? shape[i] : 's';
        const auto* text = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(s.arguments[i]));
        if (argument.kind == 's') {
            argument.text = text != nullptr ? text : "";
            argument.textNull = text == nullptr;
        } else if (argument.kind == '4' || argument.kind == 'V') {
            argument.value = s.arguments[i] != 0 ? 1 : 0;
        } else {
            argument.value = s.arguments[i];
        }
    }
    const std::string called = nativeCallText(s.hash, arguments);
    const TraceEntry& entry = next(index < 0 ? Tag::unknownNative : Tag::native, called);
    if (entry.hash != s.hash || entry.arguments != arguments) {
        diverge(called, describeEntry(entry));
    }
    s.results.fill(0);
    if (index >= 0 && recordedNative(static_cast<std::size_t>(index)).result == 't') {
        // A text the game hands out: kept for the rest of the replay, like the game's own buffer.
        s.texts.push_back(entry.resultText);
        s.results[0] = entry.resultTextNull ? 0 : reinterpret_cast<std::uintptr_t>(s.texts.back().c_str());
    } else {
        std::copy(entry.results.begin(), entry.results.end(), s.results.begin());
    }
    std::size_t out = 0;
    for (std::size_t i = 0; i < entry.arguments.size() && i < fixed; ++i) {
        const char kind = entry.arguments[i].kind;
        if ((kind != '4' && kind != 'V') || s.arguments[i] == 0 || out >= entry.outContents.size()) {
            continue;
        }
        const std::vector<std::uint64_t>& contents = entry.outContents[out++];
        auto* target = reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(s.arguments[i]));
        if (kind == '4') {
            const auto value = static_cast<std::uint32_t>(contents[0]);
            std::memcpy(target, &value, sizeof value);
        } else {
            std::memcpy(target, contents.data(), 3 * sizeof(std::uint64_t));
        }
    }
    return s.results.data();
}

std::uint64_t* replayGetGlobalPtr(int index) {
    Session& s = *session;
    const TraceEntry& entry = next({.tag = Tag::global, .numbers = {index}});
    GlobalBlock& block = s.globals[index];
    for (std::uint32_t slot = 0; slot < traceFormat::globalSlotCount; ++slot) {
        block.slots[slot] = static_cast<std::uint64_t>(entry.numbers[slot + 1]);
    }
    block.seen = block.slots;
    if (std::find(s.globalOrder.begin(), s.globalOrder.end(), index) == s.globalOrder.end()) {
        s.globalOrder.push_back(index);
    }
    return block.slots.data();
}

int replayWorldGetAllPeds(int* handles, int capacity) {
    const TraceEntry& entry = next({.tag = Tag::peds, .numbers = {capacity}});
    for (std::size_t i = 2; i < entry.numbers.size(); ++i) {
        handles[i - 2] = static_cast<int>(entry.numbers[i]);
    }
    return static_cast<int>(entry.numbers[1]);
}

std::uint32_t replayTickCount() {
    Session& s = *session;
    // The tick a handler reads was recorded with its key message, so no record of its own is
    // consumed.
    if (s.delivering) {
        return s.deliveringTick;
    }
    return static_cast<std::uint32_t>(next(Tag::tick, "a read of the tick count").numbers[0]);
}

void replayTakeLock(std::atomic<bool>& word) {
    Session& s = *session;
    if (!s.delivering) {
        // Pending messages go first, because the flag set next holds back delivery until the lock
        // is released.
        deliverKeys();
        s.inKeyQuery = true;
    }
    // Stored without waiting: in a replay the keyboard handler runs on the calling thread, through
    // deliverKeys.
    word.store(true);
}

void replayReleaseLock(std::atomic<bool>& word) {
    word.store(false);
    // A release by the handler during a delivery leaves the flag as it is, just as its taking of
    // the lock did.
    if (!session->delivering) {
        session->inKeyQuery = false;
    }
}

std::int64_t replayCalendarSeconds() { return next(Tag::calendar, "a read of the calendar time").numbers[0]; }

std::uint32_t replayReadProfileInt(const char* section, const char* key, std::int32_t fallback, const char* path) {
    Session& s = *session;
    const TraceEntry& entry = next({.tag = Tag::profileRead, .numbers = {fallback}, .texts = {section, key, path}});
    const auto value = static_cast<std::uint32_t>(entry.numbers[1]);
    // A key the settings name afresh: its record as the plug-in's table held it then.
    while (s.cursor->at(Tag::keyNamed)) {
        const TraceEntry& named = s.cursor->take();
        const auto code = static_cast<std::uint32_t>(named.numbers[0]);
        if (named.numbers[1] != 0) {
            *s.notes << "frame " << s.frame << ": key " << hexText(code)
                     << " came to be named by the settings after messages of it went unrecorded (only keys the "
                        "settings name are recorded); its state then is taken from the trace\n";
        }
        setKeyRecord(code, &named.numbers[2]);
    }
    return value;
}

void replayWriteProfileString(const char* section, const char* key, const char* value, const char* path) {
    next({.tag = Tag::profileWrite, .texts = {section, key, value, path}});
}

std::uint32_t replayFileStatus(const char* path) {
    const TraceEntry& entry = next({.tag = Tag::fileStatus, .texts = {path}});
    return static_cast<std::uint32_t>(entry.numbers[0]);
}

void replayErrorMessage(std::uint32_t code, char* buffer, std::uint32_t size) {
    const TraceEntry& entry = next({.tag = Tag::errorMessage, .numbers = {code, size}});
    if (size > 0) {
        const std::string& text = entry.texts[0];
        const std::size_t length = std::min<std::size_t>(text.size(), size - 1);
        std::memcpy(buffer, text.data(), length);
        buffer[length] = '\0';
    }
}

}  // namespace sim::replay
