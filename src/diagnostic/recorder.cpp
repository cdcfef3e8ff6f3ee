// The recorder: each seam calls the layer beneath and appends what was asked and answered to the
// frame in progress; at each wait the frame goes to the system as one block in one write, so a crash
// of the game loses at most that frame. Keyboard messages come on the host's window thread (or on
// the script's own, between two of its turns) and wait under a spin lock in a buffer of their own;
// the script's records go into the frame, which only the script's thread touches, with no lock.
// Before each record of the script's the messages waiting move into the frame, so each lands where it
// would had the script taken the lock for every record: after the record whose call it came
// during, before the next. The script holds the lock through each key query (from taking a key
// record's lock to releasing it), so a message lands in the trace on the same side of a query as its
// effect on the key table did.
#include "diagnostic/recorder.h"

#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diagnostic/realSeams.h"
#include "diagnostic/recordedNatives.h"
#include "diagnostic/traceBytes.h"
#include "diagnostic/traceFormat.h"
#include "input/keyStateTable.h"
#include "input/settings.h"
#include "state/scriptState.h"

namespace {

using traceFormat::Tag;

// How many settings name a key: counted from the settings table, so a key setting added there gets
// its place in the recorder's arrays and in each frame's start with it.
using traceFormat::keySettingCount;
using traceFormat::noKey;

using NamedKeys = std::array<std::uint32_t, keySettingCount>;

constexpr NamedKeys noneNamed() {
    NamedKeys keys{};
    keys.fill(noKey);
    return keys;
}
constexpr std::size_t maxArguments = traceFormat::argumentSlots;
constexpr std::size_t maxGlobals = 8;
constexpr std::size_t varintRoom = 10;  // the most bytes a varint takes

struct ObtainedGlobal {
    int index;
    const std::uint64_t* slots;
    std::uint64_t seen[traceFormat::globalSlotCount];
};

// A settings read's record up to its value (its tag, section, key, default and path), kept with the
// four arguments it was made from: the plug-in reads the same few settings every frame with the same
// texts, so their record is copied whole once the texts are found unchanged, where measuring and
// copying each afresh costs more. Each text's place and length in the bytes are kept for that check;
// only records whose texts are short enough for one byte of length each are kept.
constexpr std::size_t keptReadRoom = 112;
constexpr std::size_t keptReadCount = 8;  // more than the settings the plug-in reads
struct KeptRead {
    const char* section = nullptr;
    const char* key = nullptr;
    const char* path = nullptr;
    std::int32_t fallback = 0;
    int setting = -1;       // which key setting the texts name, -1 for a switch
    std::uint8_t size = 0;  // the record's bytes; 0 for an entry that holds none
    std::uint8_t sectionLength = 0;
    std::uint8_t keyLength = 0;
    std::uint8_t pathLength = 0;
    std::uint8_t sectionAt = 0;
    std::uint8_t keyAt = 0;
    std::uint8_t pathAt = 0;
    std::uint8_t bytes[keptReadRoom] = {};
};

// Wide fields first, then the narrow ones, so the record packs without holes.
struct Recorder {
    std::FILE* file = nullptr;
    const char* path = traceFormat::fileName;
    std::uint64_t cap = traceFormat::defaultCapBytes;
    std::uint64_t position = 0;
    std::uint64_t frame = 0;
    std::uint64_t blocksWritten = 0;

    HINSTANCE__* module = nullptr;
    ScriptFunction script = nullptr;
    KeyboardHandler handler = nullptr;
    // The keyboard handler's thread while it runs (handlerRunning): the host may call it on a thread
    // of its own or, between two turns of the script, on the script's own thread, so a call is the
    // handler's only when both hold.
    std::uint64_t handlerThread = 0;

    // The native call being made: its hash and argument slots as pushed.
    std::uint64_t hash = 0;
    std::size_t argumentCount = 0;
    std::size_t globalCount = 0;
    ByteBuffer frameRecords;  // the frame in progress, the script's thread's alone
    ByteBuffer ready;         // the frame being written
    ByteBuffer keyRecords;    // key messages not yet in the frame, under the lock
    std::uint64_t arguments[maxArguments] = {};
    ObtainedGlobal globals[maxGlobals] = {};
    // The last calendar read and its record, tag and varint; before the first read, second 0's.
    std::int64_t calendarSeconds = 0;
    std::uint8_t calendarRecord[1 + varintRoom] = {static_cast<std::uint8_t>(Tag::calendar), 0};
    std::uint8_t calendarRecordSize = 2;

    // The settings reads' kept records; the one a read looks at first (the one after the last found,
    // as the plug-in reads its settings in the same order every frame), and the next to replace.
    KeptRead keptReads[keptReadCount] = {};
    std::size_t nextKeptRead = 0;
    std::size_t replacedKeptRead = 0;

    std::uint8_t header[traceFormat::headerSize] = {};
    std::uint32_t handlerTick = 0;
    std::uint32_t firstTick = 0;
    // The key codes the settings named at their last reads, by key setting; below, the keys whose
    // messages went unrecorded since they were last named.
    NamedKeys named = noneNamed();

    std::atomic<bool> active{false};
    bool wrapped = false;
    std::atomic_flag lock = ATOMIC_FLAG_INIT;
    std::atomic<bool> keysWaiting{false};  // keyRecords holds messages: the script takes the lock for them
    std::atomic<bool> handlerRunning{false};
    bool scriptInKeyQuery = false;  // the script holds the lock from a key record's take to its release
    bool handlerReadTick = false;
    bool ticked = false;  // a tick count was answered the script, the first of them in firstTick
    bool unrecorded[keyTableSize] = {};
};

// At namespace scope, not a function's static: a guarded static would pull the threads library in.
Recorder recorderInstance;

Recorder& recorder() { return recorderInstance; }

void lock(Recorder& r) {
    while (r.lock.test_and_set(std::memory_order_acquire)) {
        // The other side holds it for a handful of appends or one key message.
    }
}

void unlock(Recorder& r) { r.lock.clear(std::memory_order_release); }

bool inKeyboardHandler(const Recorder& r) {
    return r.handlerRunning.load(std::memory_order_acquire) && diagnosticThreadId() == r.handlerThread;
}

// Moves the key messages waiting into the frame, in their order; under the lock.
void takeKeyRecords(Recorder& r) {
    if (r.keyRecords.size() > 0) {
        r.frameRecords.raw(r.keyRecords.data, r.keyRecords.size());
        r.keyRecords.clear();
    }
    r.keysWaiting.store(false, std::memory_order_relaxed);
}

[[gnu::noinline]] void takeWaitingKeys(Recorder& r) {
    lock(r);
    takeKeyRecords(r);
    unlock(r);
}

// Before a record of the script's, outside a key query: the key messages that came since its last
// record go first. Asked of one flag, as for every native call; the lock only when one came.
inline void catchUpKeys(Recorder& r) {
    if (r.keysWaiting.load(std::memory_order_acquire)) {
        takeWaitingKeys(r);
    }
}

// Appends one record from the script thread while a trace is being written.
template <typename Fill>
void appendFromActiveScript(Recorder& r, Fill fill) {
    if (!r.scriptInKeyQuery) {
        catchUpKeys(r);  // inside a key query the lock is held: no message can have come
    }
    fill(r.frameRecords);
}

template <typename Fill>
void appendFromScript(Recorder& r, Fill fill) {
    if (r.active.load(std::memory_order_relaxed)) {
        appendFromActiveScript(r, fill);
    }
}

// A record of the script's that reads what the keyboard handler changes (the named keys, the key
// table): under the lock, which a key query holds already.
template <typename Fill>
void appendSharedFromScript(Recorder& r, Fill fill) {
    if (!r.active.load(std::memory_order_relaxed)) {
        return;
    }
    if (r.scriptInKeyQuery) {
        fill(r.frameRecords);
        return;
    }
    lock(r);
    takeKeyRecords(r);
    fill(r.frameRecords);
    unlock(r);
}

// Ends the recording, the frame's buffers let go with it: a stopped recorder holds no memory, and a
// native's short road, which reads no flag of its own, finds no room and goes the way that looks
// for the recording. Under the lock: the keyboard handler appends from its own thread.
void stopRecording(Recorder& r) {
    lock(r);
    r.active.store(false);
    r.frameRecords.release();
    r.keyRecords.release();
    r.keysWaiting.store(false, std::memory_order_relaxed);
    unlock(r);
    r.ready.release();
    if (r.file != nullptr) {
        std::fclose(r.file);
        r.file = nullptr;
    }
}

// Little-endian fields into a fixed array: no buffer with a destructor here, so the recorder needs
// no exception support (which would pull a threads library into the DLL).
std::uint8_t* putLittleEndian(std::uint8_t* at, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        *at++ = static_cast<std::uint8_t>(value >> (8 * i));
    }
    return at;
}

// The header as it stands, its CRC summed afresh; written at the file's start.
bool writeHeader(Recorder& r) {
    putLittleEndian(r.header + traceFormat::wrappedAt, r.wrapped ? 1u : 0u, 4);
    putLittleEndian(r.header + traceFormat::headerCrcAt, crc32(r.header, traceFormat::headerCrcAt), 4);
    return std::fseek(r.file, 0, SEEK_SET) == 0 && std::fwrite(r.header, 1, sizeof r.header, r.file) == sizeof r.header;
}

bool startHeader(Recorder& r, const Sha256& dll) {
    std::memcpy(r.header, traceFormat::magic, sizeof traceFormat::magic);
    putLittleEndian(r.header + sizeof traceFormat::magic, traceFormat::version, 4);
    putLittleEndian(r.header + traceFormat::capAt, r.cap, 8);
    std::memcpy(r.header + traceFormat::dllAt, dll.data(), dll.size());
    return writeHeader(r);
}

// Marks the header once the writing first goes back to its start: a reader then looks past the
// newest frames for the older ones.
bool markWrapped(Recorder& r) {
    r.wrapped = true;
    return writeHeader(r);
}

// Says why the trace stopped or differs from what was asked, on the standard error: the simulator's
// runs show it, and a game gives the DLL no console, where it costs nothing.
template <typename... Values>
void tell(const char* format, Values... values) {
    std::fprintf(stderr, "CinderhoofDiagnostic: ");
    std::fprintf(stderr, format, values...);
    std::fputc('\n', stderr);
}

// A frame's buffer opens with room for its block's head, filled in at the frame's end, so that the
// block goes to the file in one write.
void openFrame(ByteBuffer& frame) {
    frame.clear();
    if (frame.reserve(traceFormat::blockHeaderSize)) {
        frame.end += traceFormat::blockHeaderSize;
    }
}

// Writes one block at the current place, going back to the start of the body first when it would
// pass the cap, straight to the system (the file has no buffer): a game killed after a frame's end
// leaves that frame whole. The block
// is its head's room followed by the payload. False when the file refused it.
bool putBlock(Recorder& r, std::uint8_t* block, std::size_t payloadSize, std::uint64_t frame) {
    const std::uint8_t* payload = block + traceFormat::blockHeaderSize;
    std::uint8_t* at = putLittleEndian(block, traceFormat::blockMagic, 4);
    at = putLittleEndian(at, payloadSize, 4);
    at = putLittleEndian(at, frame, 8);
    putLittleEndian(at, crc32(payload, payloadSize), 4);
    const std::uint64_t size = traceFormat::blockHeaderSize + payloadSize;
    if (r.position + size > r.cap) {
        if ((!r.wrapped && !markWrapped(r)) ||
            std::fseek(r.file, static_cast<long>(traceFormat::headerSize), SEEK_SET) != 0) {
            return false;
        }
        r.position = traceFormat::headerSize;
    }
    // The file has no buffer of the library's (startRecording): the write hands the block to the
    // system whole, so there is nothing left to flush and asking costs a call a frame.
    if (std::fwrite(block, 1, size, r.file) != size) {
        return false;
    }
    r.position += size;
    return true;
}

// Writes one frame's block. Any failure ends the recording, said once; the script plays on. A frame
// larger than the whole cap cannot be kept: in its place goes a block that says so, and the recording
// ends there, so the trace holds every frame up to it and a reader tells why it ends.
void writeBlock(Recorder& r, ByteBuffer& block, std::uint64_t frame) {
    if (block.failed) {
        tell("out of memory for frame %llu's record: the recording stops there; the game plays on",
             static_cast<unsigned long long>(frame));
        stopRecording(r);  // a frame with a hole in it would only mislead
        return;
    }
    const std::size_t payloadSize = block.size() - traceFormat::blockHeaderSize;
    if (traceFormat::headerSize + traceFormat::blockHeaderSize + payloadSize > r.cap) {
        std::uint8_t note[traceFormat::blockHeaderSize + 1 + 2 * varintRoom];
        std::uint8_t* p = note + traceFormat::blockHeaderSize;
        *p++ = static_cast<std::uint8_t>(Tag::frameOverCap);
        p = putVarint(p, payloadSize);
        const bool noted = putBlock(r, note, static_cast<std::size_t>(p - note) - traceFormat::blockHeaderSize, frame);
        tell("frame %llu's record of %zu bytes does not fit in the trace's cap of %llu bytes (%s): the recording "
             "stops there%s; set a larger cap, or none for the default of 64 MB",
             static_cast<unsigned long long>(frame), payloadSize, static_cast<unsigned long long>(r.cap),
             traceFormat::capVariable, noted ? "" : ", and the trace could not be written to say so");
        stopRecording(r);
        return;
    }
    if (!putBlock(r, block.data, payloadSize, frame)) {
        tell("writing frame %llu to the trace %s failed (%s): the recording stops there; the game plays on. Free "
             "some space, or check that the file can be written",
             static_cast<unsigned long long>(frame), r.path, std::strerror(errno));
        stopRecording(r);
    }
}

// Hands the frame in progress to the file; called on the script thread outside any key query.
void endFrame(Recorder& r) {
    if (!r.active.load()) {
        return;
    }
    lock(r);
    takeKeyRecords(r);
    r.ready.swap(r.frameRecords);
    openFrame(r.frameRecords);
    unlock(r);
    // The end written while the script is parked in a wait (the host unloading it) follows that
    // wait's frame: block numbers only ever go up.
    if (r.blocksWritten > 0 && r.frame < r.blocksWritten) {
        r.frame = r.blocksWritten;
    }
    writeBlock(r, r.ready, r.frame);
    r.blocksWritten = r.frame + 1;
    r.ready.clear();
    r.ready.failed = false;
}

// A key's record in the key table, four varints at p, room made for them.
std::uint8_t* putKeyRecord(std::uint8_t* p, std::uint32_t key) {
    const KeyRecord& record = keyStateTable.records[key];
    p = putVarint(p, record.tick);
    p = putVarint(p, zigzag(record.hostFlag5));
    p = putVarint(p, zigzag(record.hostFlag6));
    return putVarint(p, zigzag(record.released));
}

void appendKeyRecord(ByteBuffer& out, std::uint32_t key) {
    if (out.reserve(4 * varintRoom)) {
        out.end = putKeyRecord(out.end, key);
    }
}

// The plug-in's state at the start of a frame, enough to resume the loop there when the oldest
// frames were overwritten: the script's record and the named keys' records. Room made once for all
// of it, the fields written through a local pointer.
void appendFrameStart(Recorder& r, ByteBuffer& out) {
    constexpr std::size_t room = 1 + varintRoom * (8 + keySettingCount * 5 + 2);
    if (!out.reserve(room)) {
        return;  // out of memory: the frame ends failed
    }
    std::uint8_t* p = out.end;
    *p++ = static_cast<std::uint8_t>(Tag::frameStart);
    p = putVarint(p, r.frame);
    p = putVarint(p, scriptState.transformed ? 1 : 0);
    p = putVarint(p, scriptState.savedModel);
    p = putVarint(p, zigzag(scriptState.bodyFlame));
    p = putVarint(p, zigzag(scriptState.muzzleFlame));
    p = putVarint(p, zigzag(scriptState.bulletCount));
    p = putVarint(p, scriptState.lastSpitTick);
    p = putVarint(p, scriptState.hasSpat ? 1 : 0);
    for (const std::uint32_t key : r.named) {
        p = putVarint(p, key);
        if (key != noKey) {
            p = putKeyRecord(p, key);
        }
    }
    // The script's first tick count, which a trace that lost its start tells its times from.
    p = putVarint(p, r.ticked ? 1 : 0);
    if (r.ticked) {
        p = putVarint(p, r.firstTick);
    }
    out.end = p;
}

// The cap from its variable, for tests: a whole number of bytes, at least the smallest cap; what
// else is given is said and replaced.
std::uint64_t capFromEnvironment() {
    const char* text = std::getenv(traceFormat::capVariable);
    if (text == nullptr || *text == '\0') {
        return traceFormat::defaultCapBytes;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (*end != '\0' || errno != 0 || *text < '0' || *text > '9') {
        tell("%s=%s is not a whole number of bytes: the trace keeps the default cap of 64 MB", traceFormat::capVariable,
             text);
        return traceFormat::defaultCapBytes;
    }
    if (value < traceFormat::smallestCap) {
        tell("%s=%s is below the smallest cap, %llu bytes: the trace keeps that", traceFormat::capVariable, text,
             static_cast<unsigned long long>(traceFormat::smallestCap));
        return traceFormat::smallestCap;
    }
    return value;
}

// Opens the trace at the script's start, on its thread: never under the loader lock of DllMain.
void startRecording(Recorder& r) {
    r.cap = capFromEnvironment();
    const char* named = std::getenv(traceFormat::fileVariable);
    r.path = named != nullptr && *named != '\0' ? named : traceFormat::fileName;
    r.file = std::fopen(r.path, "wb");
    if (r.file != nullptr) {
        // No buffer of the library's: each frame goes out whole at its end in one write, which then
        // reaches the system at once, with no flush after it; a buffer would only copy it on the way.
        std::setvbuf(r.file, nullptr, _IONBF, 0);
    }
    if (r.file == nullptr) {
        tell("cannot open the trace %s (%s): the game plays on unrecorded. Check that its folder exists and "
             "can be written",
             r.path, std::strerror(errno));
        return;
    }
    if (!startHeader(r, diagnosticModuleHash(r.module)) || std::fflush(r.file) != 0) {
        tell("writing the trace %s failed (%s): the game plays on unrecorded. Free some space, or check that "
             "the file can be written",
             r.path, std::strerror(errno));
        stopRecording(r);
        return;
    }
    r.position = traceFormat::headerSize;
    r.frame = 0;
    r.frameRecords.reserve(1 << 16);
    r.ready.reserve(1 << 16);
    openFrame(r.frameRecords);
    r.active.store(true);
    lock(r);
    takeKeyRecords(r);
    r.frameRecords.byte(static_cast<std::uint8_t>(Tag::scriptStart));
    unlock(r);
}

void recordedScript() {
    Recorder& r = recorder();
    startRecording(r);
    r.script();
    // Only a start-up stop returns; the loop never does.
    appendFromScript(r, [](ByteBuffer& out) { out.byte(static_cast<std::uint8_t>(Tag::scriptReturned)); });
    endFrame(r);
}

void recordedKeyboardHandler(unsigned long key, unsigned short repeats, unsigned char scanCode, int isExtended,
                             int isWithAlt, int wasDownBefore, int isUpNow) {
    Recorder& r = recorder();
    lock(r);
    r.handlerReadTick = false;
    r.handlerThread = diagnosticThreadId();
    r.handlerRunning.store(true, std::memory_order_release);
    if (r.handler != nullptr) {
        r.handler(key, repeats, scanCode, isExtended, isWithAlt, wasDownBefore, isUpNow);
    }
    r.handlerRunning.store(false, std::memory_order_release);
    if (r.active.load(std::memory_order_relaxed) && key < keyTableSize) {
        bool isNamed = false;
        for (const std::uint32_t code : r.named) {
            isNamed = isNamed || code == key;
        }
        if (isNamed) {
            ByteBuffer& out = r.keyRecords;
            out.byte(static_cast<std::uint8_t>(Tag::keyMessage));
            out.varint(key);
            out.varint(repeats);
            out.varint(scanCode);
            out.signedVarint(isExtended);
            out.signedVarint(isWithAlt);
            out.signedVarint(wasDownBefore);
            out.signedVarint(isUpNow);
            out.varint(r.handlerReadTick ? 1 : 0);
            if (r.handlerReadTick) {
                out.varint(r.handlerTick);
            }
            r.keysWaiting.store(true, std::memory_order_release);
        } else {
            r.unrecorded[key] = true;  // nothing of a key the settings do not name is kept
        }
    }
    unlock(r);
}

// The key settings' rows, in the order of the recorder's arrays.
struct KeySettingRows {
    const SettingRow* rows[keySettingCount];
};
constexpr KeySettingRows keySettingRows() {
    KeySettingRows found{};
    std::size_t count = 0;
    for (const SettingRow& row : settingTable) {
        if (row.keyCode) {
            found.rows[count++] = &row;
        }
    }
    return found;
}

[[gnu::noinline]] bool sameTexts(const SettingRow& row, const char* section, const char* key) {
    return std::strcmp(row.key, key) == 0 && std::strcmp(row.section, section) == 0;
}

// Which key setting a read is, by its section and key; -1 for a switch. The same texts first (the
// plug-in passes its table's own, the same wherever the linker keeps one copy of each), then the
// first letters: most reads are of another setting, told apart there. The comparison of whole
// texts is out of line, so that the loop saves no registers for it.
int keySettingIndex(const char* section, const char* key) {
    static constexpr KeySettingRows keyRows = keySettingRows();
    for (std::size_t index = 0; index < keySettingCount; ++index) {
        const SettingRow& row = *keyRows.rows[index];
        if ((row.key == key && row.section == section) ||
            (row.key[0] == key[0] && row.section[0] == section[0] && sameTexts(row, section, key))) {
            return static_cast<int>(index);
        }
    }
    return -1;
}

// After a key setting's read: a key the settings name afresh starts being recorded, and its record
// in the key table goes into the trace, since its earlier messages may have gone unrecorded.
void noteKeySetting(Recorder& r, ByteBuffer& out, int setting, std::uint32_t value) {
    const std::uint32_t code = usableKeyCode(value) ? value : noKey;
    const std::uint32_t before = r.named[static_cast<std::size_t>(setting)];
    r.named[static_cast<std::size_t>(setting)] = code;
    if (code == noKey || code == before) {
        return;
    }
    for (std::size_t other = 0; other < keySettingCount; ++other) {
        if (static_cast<int>(other) != setting && r.named[other] == code) {
            return;  // already named by another setting: its messages were recorded
        }
    }
    out.byte(static_cast<std::uint8_t>(Tag::keyNamed));
    out.varint(code);
    out.varint(r.unrecorded[code] ? 1 : 0);
    appendKeyRecord(out, code);
    r.unrecorded[code] = false;
}

// A native the recorder's table lacks (a wrapper added without its row): its hash and raw slots.
std::uint64_t* recordUnknownNative(Recorder& r) {
    std::uint64_t* result = realNativeCall();
    catchUpKeys(r);  // recorded after the call: a message that came during it goes first
    ByteBuffer& out = r.frameRecords;
    out.byte(static_cast<std::uint8_t>(Tag::unknownNative));
    out.fixed64(r.hash);
    out.varint(r.argumentCount);
    for (std::size_t i = 0; i < r.argumentCount; ++i) {
        out.varint(r.arguments[i]);
    }
    for (int i = 0; i < 3; ++i) {
        out.varint(result[i]);
    }
    return result;
}

}  // namespace

bool recordingActive() { return recorder().active.load(); }

void resetRecorder() {
    Recorder& r = recorder();
    stopRecording(r);
    r.frameRecords.clear();
    r.ready.clear();
    r.position = 0;
    r.wrapped = false;
    r.frame = 0;
    r.blocksWritten = 0;
    r.ticked = false;
    r.firstTick = 0;
    r.module = nullptr;
    r.script = nullptr;
    r.handler = nullptr;
    r.handlerRunning.store(false);
    r.handlerThread = 0;
    r.scriptInKeyQuery = false;
    r.named = noneNamed();
    for (bool& flag : r.unrecorded) {
        flag = false;
    }
    r.globalCount = 0;
    for (KeptRead& kept : r.keptReads) {
        kept = KeptRead{};
    }
    r.nextKeptRead = 0;
    r.replacedKeptRead = 0;
}

void recordedScriptRegister(HINSTANCE__* module, ScriptFunction script) {
    Recorder& r = recorder();
    r.module = module;
    r.script = script;
    realScriptRegister(module, recordedScript);
}

void recordedScriptUnregister(HINSTANCE__* module) {
    realScriptUnregister(module);
    Recorder& r = recorder();
    if (r.active.load()) {
        lock(r);
        takeKeyRecords(r);
        r.frameRecords.byte(static_cast<std::uint8_t>(Tag::end));
        unlock(r);
        endFrame(r);
    }
    stopRecording(r);
}

void recordedKeyboardHandlerRegister(KeyboardHandler handler) {
    Recorder& r = recorder();
    lock(r);
    r.handler = handler;
    unlock(r);
    realKeyboardHandlerRegister(recordedKeyboardHandler);
}

void recordedKeyboardHandlerUnregister(KeyboardHandler) { realKeyboardHandlerUnregister(recordedKeyboardHandler); }

namespace {

// A frame's end at a wait of the given length: the wait's record, then the block to the file.
void endFrameAtWait(Recorder& r, unsigned long milliseconds) {
    appendFromScript(r, [&r, milliseconds](ByteBuffer& out) {
        out.byte(static_cast<std::uint8_t>(Tag::wait));
        out.varint(milliseconds);
        // What was written to the obtained globals since the last wait, slot by slot.
        for (std::size_t g = 0; g < r.globalCount; ++g) {
            ObtainedGlobal& global = r.globals[g];
            for (std::uint32_t slot = 0; slot < traceFormat::globalSlotCount; ++slot) {
                if (global.slots[slot] != global.seen[slot]) {
                    global.seen[slot] = global.slots[slot];
                    out.varint(static_cast<std::uint64_t>(g) + 1);
                    out.varint(slot);
                    out.varint(global.seen[slot]);
                }
            }
        }
        out.varint(0);
    });
    endFrame(r);
}

void startFrameAfterWait(Recorder& r) {
    ++r.frame;
    appendSharedFromScript(r, [&r](ByteBuffer& out) { appendFrameStart(r, out); });
}

}  // namespace

void recordedScriptWait(unsigned long milliseconds) {
    Recorder& r = recorder();
    endFrameAtWait(r, milliseconds);
    realScriptWait(milliseconds);
    startFrameAfterWait(r);
}

void beginRecording(HINSTANCE__* module) {
    Recorder& r = recorder();
    r.module = module;
    startRecording(r);
}

void endRecordedFrame() {
    Recorder& r = recorder();
    endFrameAtWait(r, 0);
    startFrameAfterWait(r);
}

void recordedNativeInit(std::uint64_t hash) {
    Recorder& r = recorder();
    r.hash = hash;
    r.argumentCount = 0;
    realNativeInit(hash);
}

void recordedNativePush64(std::uint64_t slot) {
    Recorder& r = recorder();
    if (r.argumentCount < maxArguments) {
        r.arguments[r.argumentCount++] = slot;
    }
    realNativePush64(slot);
}

namespace {

static_assert(maxArguments < 0x80, "an argument count is one byte of its varint");
// The longest native record but for its texts: the tag, index and count, every argument and three
// results and out-pointer slots for each named argument, at most ten bytes each.
constexpr std::size_t nativeRecordRoom = varintRoom * (3 + maxArguments + 3 + 3 * maxArguments);

// The arguments as they stand before the call: texts as texts, out-pointers as present or not. Room
// was made for every number of the record; a text makes room afresh after it. Null when that room
// cannot be had.
std::uint8_t* putArguments(ByteBuffer& out, std::uint8_t* p, const RecordedNative& row, const std::uint64_t* arguments,
                           std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const char kind = i < row.fixed ? row.arguments[i] : '.';
        if (kind == 'v') {
            p = putVarint(p, arguments[i]);
        } else if (kind == 's' || kind == '.') {
            out.end = p;
            out.text(reinterpret_cast<const char*>(static_cast<std::uintptr_t>(arguments[i])),
                     traceFormat::longestText);
            if (!out.reserve(nativeRecordRoom)) {
                return nullptr;  // out of memory: nothing more is written, and the frame ends failed
            }
            p = out.end;
        } else {
            *p++ = arguments[i] != 0 ? 1 : 0;
        }
    }
    return p;
}

// The result's slots by the row's letter: none, one, or three (a vector). Inline: both roads of a
// native's record end with it.
[[gnu::always_inline]] inline std::uint8_t* putResult(std::uint8_t* p, char result, const std::uint64_t* slots) {
    if (result == '1') {
        return putVarint(p, slots[0]);
    }
    if (result == '3') {
        p = putVarint(p, slots[0]);
        p = putVarint(p, slots[1]);
        return putVarint(p, slots[2]);
    }
    return p;
}

// What each present out-pointer holds after the call.
std::uint8_t* putPointees(std::uint8_t* p, const RecordedNative& row, const std::uint64_t* arguments,
                          std::size_t count) {
    for (std::size_t i = 0; i < count && i < row.fixed; ++i) {
        const char kind = row.arguments[i];
        const auto* pointee = reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(arguments[i]));
        if (pointee == nullptr || kind == 'v' || kind == 's') {
            continue;
        }
        if (kind == '4') {
            std::uint32_t value = 0;
            std::memcpy(&value, pointee, sizeof value);
            p = putVarint(p, value);
        } else {
            std::uint64_t slots[3];
            std::memcpy(slots, pointee, sizeof slots);
            p = putVarint(p, slots[0]);
            p = putVarint(p, slots[1]);
            p = putVarint(p, slots[2]);
        }
    }
    return p;
}

// A native of value slots and out-pointers called with its row's count of arguments (a ped's impact
// point, a shape test's result, a point on the screen): as the long road records it, but with the
// out-pointers found by the row's bits rather than by reading its letters, as one runs for every ped.
// Only the row lives through the call (the size is kept in the buffer, as on the short road), and a
// vector's slots are read one by one: each value kept across the call costs a register saved and
// restored, and a vector copied whole goes through the stack.
[[gnu::noinline]] std::uint64_t* recordPointingNative(Recorder& r, const RecordedNative& row, std::size_t count) {
    ByteBuffer& out = r.frameRecords;
    if (!out.reserve(nativeRecordRoom)) {
        return realNativeCall();
    }
    {
        const unsigned outPointers = static_cast<unsigned>(row.fourPointers) | row.vectorPointers;
        const std::size_t openingSize = row.openingSize;
        std::uint8_t* p = out.end;
        std::memcpy(p, row.opening, sizeof row.opening);  // all four fit the room made
        p += openingSize;
        const std::uint64_t* arguments = r.arguments;
        for (std::size_t i = 0; i < count; ++i) {
            if (((outPointers >> i) & 1) != 0) {
                *p++ = arguments[i] != 0 ? 1 : 0;  // present or not
            } else {
                p = putVarint(p, arguments[i]);
            }
        }
        out.end = p;
    }
    std::uint64_t* result = realNativeCall();
    const unsigned outPointers = static_cast<unsigned>(row.fourPointers) | row.vectorPointers;
    const unsigned vectors = row.vectorPointers;
    std::uint8_t* p = putResult(out.end, row.result, result);
    // What each present out-pointer holds after the call, in the order of the arguments.
    const std::uint64_t* arguments = r.arguments;
    for (unsigned left = outPointers; left != 0; left &= left - 1) {
        const auto i = static_cast<unsigned>(std::countr_zero(left));
        const auto* pointee = reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(arguments[i]));
        if (pointee == nullptr) {
            continue;
        }
        if (((vectors >> i) & 1) != 0) {
            std::uint64_t slots[3];
            std::memcpy(&slots[0], pointee, sizeof slots[0]);
            std::memcpy(&slots[1], pointee + sizeof slots[0], sizeof slots[1]);
            std::memcpy(&slots[2], pointee + 2 * sizeof slots[0], sizeof slots[2]);
            p = putVarint(p, slots[0]);
            p = putVarint(p, slots[1]);
            p = putVarint(p, slots[2]);
        } else {
            std::uint32_t value = 0;
            std::memcpy(&value, pointee, sizeof value);
            p = putVarint(p, value);
        }
    }
    out.end = p;
    return result;
}

// A native with a text among its arguments or for its result, or more arguments than its row names:
// each argument by its kind. Those of value slots and out-pointers alone take a road of their own.
[[gnu::noinline]] std::uint64_t* recordLongNative(Recorder& r, const RecordedNative& row, int index) {
    const std::size_t count = r.argumentCount;
    ByteBuffer& out = r.frameRecords;
    if (!out.reserve(nativeRecordRoom)) {
        return realNativeCall();
    }
    std::uint8_t* p = out.end;
    *p++ = static_cast<std::uint8_t>(Tag::native);
    p = putVarint(p, static_cast<std::uint64_t>(index));
    *p++ = static_cast<std::uint8_t>(count);
    p = putArguments(out, p, row, r.arguments, count);
    if (p == nullptr) {
        return realNativeCall();
    }
    out.end = p;
    std::uint64_t* result = realNativeCall();
    // The results, then what each out-pointer holds after the call.
    if (row.result == 't') {
        out.text(reinterpret_cast<const char*>(static_cast<std::uintptr_t>(result[0])), traceFormat::longestText);
    }
    if (!out.reserve(nativeRecordRoom)) {
        return result;
    }
    p = putResult(out.end, row.result, result);
    p = putPointees(p, row, r.arguments, count);
    out.end = p;
    return result;
}

// Off the short road with the row found (or with no room for it, as when no trace is being written):
// the pointer road or the long one. Its own function, so that the long road's registers are saved
// only when it is taken.
[[gnu::noinline]] std::uint64_t* recordShapedNative(Recorder& r, const RecordedNative& row) {
    if (!r.active.load(std::memory_order_relaxed)) {
        return realNativeCall();
    }
    const std::size_t count = r.argumentCount;
    if (count == row.pointerRoadCount) {
        return recordPointingNative(r, row, count);
    }
    return recordLongNative(r, row, static_cast<int>(&row - recordedNativeRows));
}

}  // namespace

namespace {

// The short road's record up to the call: its opening bytes from the row, then each argument.
// Room was made for all of it. The row's fields are read before the first byte is written: a store
// through a byte pointer may change anything, so the compiler would read them again after it.
[[gnu::always_inline]] inline void openValueRecord(ByteBuffer& out, const RecordedNative& row,
                                                   const std::uint64_t* arguments, std::size_t count) {
    const std::size_t openingSize = row.openingSize;
    std::uint8_t* p = out.end;
    std::memcpy(p, row.opening, sizeof row.opening);  // all four fit the room made
    p += openingSize;
    for (std::size_t i = 0; i < count; ++i) {
        p = putVarint(p, arguments[i]);
    }
    out.end = p;
}

}  // namespace

namespace {

// A native the table lacks, when a trace is being written: its hash and raw slots.
[[gnu::noinline]] std::uint64_t* recordOtherNative(Recorder& r) {
    if (!r.active.load(std::memory_order_relaxed)) {
        return realNativeCall();
    }
    return recordUnknownNative(r);
}

}  // namespace

// Written straight into the frame, which no other thread touches: a keyboard message that comes
// during the call waits in its own buffer and lands after the record, before the next. A native of
// value slots alone with
// no text for its result, called with its row's count of arguments (nearly every call), takes the
// short road here: room is made once for the whole record, its opening bytes come whole from its
// row, and the size is kept in the buffer across the call, so that only the result's letter lives
// through it (each value kept costs a register saved and restored). Any other call of a row goes on
// with the row found, never looked up twice. Whether a trace is being written is not asked here: the
// frame's buffer has no room while none is (stopRecording), so the call goes on to a road that asks.
std::uint64_t* recordedNativeCall() {
    Recorder& r = recorderInstance;
    // First, while nothing needs keeping across the catch-up's call: every road records after it.
    catchUpKeys(r);
    const RecordedNative* found = recordedNativeRow(r.hash);
    if (found == nullptr) {
        return recordOtherNative(r);
    }
    const RecordedNative& row = *found;
    const std::size_t count = r.argumentCount;
    if (count != row.shortRoadCount) {
        return recordShapedNative(r, row);
    }
    const char resultKind = row.result;
    ByteBuffer& out = r.frameRecords;
    if (out.room() < nativeRecordRoom) {
        return recordShapedNative(r, row);  // the long road makes room, writing the same bytes
    }
    openValueRecord(out, row, r.arguments, count);
    std::uint64_t* result = realNativeCall();
    out.end = putResult(out.end, resultKind, result);
    return result;
}

std::uint64_t* recordedGetGlobalPtr(int index) {
    Recorder& r = recorder();
    std::uint64_t* slots = realGetGlobalPtr(index);
    if (!r.active.load(std::memory_order_relaxed) || slots == nullptr) {
        return slots;
    }
    std::size_t found = r.globalCount;
    for (std::size_t g = 0; g < r.globalCount; ++g) {
        if (r.globals[g].index == index) {
            found = g;
        }
    }
    if (found == r.globalCount && r.globalCount < maxGlobals) {
        ++r.globalCount;
    }
    if (found < maxGlobals) {
        ObtainedGlobal& global = r.globals[found];
        global.index = index;
        global.slots = slots;
        std::memcpy(global.seen, slots, sizeof global.seen);
    }
    appendFromScript(r, [index, slots](ByteBuffer& out) {
        out.byte(static_cast<std::uint8_t>(Tag::global));
        out.signedVarint(index);
        for (std::uint32_t slot = 0; slot < traceFormat::globalSlotCount; ++slot) {
            out.varint(slots[slot]);
        }
    });
    return slots;
}

int recordedWorldGetAllPeds(int* handles, int capacity) {
    const int count = realWorldGetAllPeds(handles, capacity);
    appendFromScript(recorder(), [handles, capacity, count](ByteBuffer& out) {
        const int written = count < capacity ? count : capacity;
        const std::size_t handleCount = written > 0 ? static_cast<std::size_t>(written) : 0;
        // Room made once for the whole list and the bytes through a local pointer: it holds every ped.
        if (!out.reserve(1 + varintRoom * (2 + handleCount))) {
            return;  // out of memory: the frame ends failed
        }
        std::uint8_t* p = out.end;
        *p++ = static_cast<std::uint8_t>(Tag::peds);
        p = putVarint(p, zigzag(capacity));
        p = putVarint(p, zigzag(count));
        for (std::size_t i = 0; i < handleCount; ++i) {
            p = putVarint(p, zigzag(handles[i]));
        }
        out.end = p;
    });
    return count;
}

std::uint32_t recordedTickCount() {
    Recorder& r = recorder();
    const std::uint32_t tick = realTickCount();
    if (!r.active.load(std::memory_order_relaxed)) {
        return tick;
    }
    if (inKeyboardHandler(r)) {
        // The keyboard handler's stamp: it travels with its message.
        r.handlerTick = tick;
        r.handlerReadTick = true;
        return tick;
    }
    appendFromScript(r, [&r, tick](ByteBuffer& out) {
        out.byteAndVarint(static_cast<std::uint8_t>(Tag::tick), tick);
        if (!r.ticked) {
            r.ticked = true;
            r.firstTick = tick;
        }
    });
    return tick;
}

void recordedTakeLock(std::atomic<bool>& word) {
    Recorder& r = recorder();
    if (r.active.load(std::memory_order_relaxed) && !inKeyboardHandler(r)) {
        lock(r);
        takeKeyRecords(r);  // the messages that came before the query land before it
        r.scriptInKeyQuery = true;
    }
    realTakeLock(word);
}

void recordedReleaseLock(std::atomic<bool>& word) {
    realReleaseLock(word);
    Recorder& r = recorder();
    if (r.scriptInKeyQuery && !inKeyboardHandler(r)) {
        r.scriptInKeyQuery = false;
        unlock(r);
    }
}

// The calendar is read once for every counting ped and answers the same second all frame long, so
// its record is encoded only when the second changes and is otherwise copied whole from the last.
std::int64_t recordedCalendarSeconds() {
    const std::int64_t seconds = realCalendarSeconds();
    Recorder& r = recorder();
    if (!r.active.load(std::memory_order_relaxed)) {
        return seconds;
    }
    if (seconds != r.calendarSeconds) {
        std::uint8_t* p = r.calendarRecord;
        *p++ = static_cast<std::uint8_t>(Tag::calendar);
        p = putVarint(p, zigzag(seconds));
        r.calendarRecordSize = static_cast<std::uint8_t>(p - r.calendarRecord);
        r.calendarSeconds = seconds;
    }
    appendFromActiveScript(r, [&r](ByteBuffer& out) {
        if (out.reserve(sizeof r.calendarRecord)) {
            // All of the array, whatever the record's size: one copy of a known length.
            std::memcpy(out.end, r.calendarRecord, sizeof r.calendarRecord);
            out.end += r.calendarRecordSize;
        }
    });
    return seconds;
}

namespace {

// Whether the text at live is still the kept one of that length: compared by the C library's strncmp,
// which stops at the first difference or the end of either text, so that a text since changed (or
// shortened, or its memory handed to something shorter) is read no further than its own end; only
// once all of it matched is the byte after it, its end, asked.
[[gnu::always_inline]] inline bool keptTextHolds(const char* live, const std::uint8_t* kept, std::size_t length) {
    return std::strncmp(live, reinterpret_cast<const char*>(kept), length) == 0 && live[length] == '\0';
}

// Whether the kept record found by a read's pointers still holds its texts.
bool keptTextsHold(const KeptRead& kept, const char* section, const char* key, const char* path) {
    return keptTextHolds(section, kept.bytes + kept.sectionAt, kept.sectionLength) &&
           keptTextHolds(key, kept.bytes + kept.keyAt, kept.keyLength) &&
           keptTextHolds(path, kept.bytes + kept.pathAt, kept.pathLength);
}

// A text into a kept record as ByteBuffer::text writes it, its length in one byte; false when it is
// too long for that or for the room left.
bool keepText(KeptRead& kept, std::size_t& at, const char* text, std::uint8_t& place, std::uint8_t& length) {
    const std::size_t measured = strnlen(text, 0x7F);
    if (measured >= 0x7E || at + 1 + measured > keptReadRoom) {
        return false;
    }
    kept.bytes[at++] = static_cast<std::uint8_t>(measured + 1);
    place = static_cast<std::uint8_t>(at);
    length = static_cast<std::uint8_t>(measured);
    std::memcpy(kept.bytes + at, text, measured);
    at += measured;
    return true;
}

// Makes a read's record into a kept one in the given entry; null when its texts are too long to keep,
// or a null pointer (its record then written field by field), the entry then left empty.
[[gnu::noinline]] const KeptRead* keepRead(KeptRead& kept, const char* section, const char* key, std::int32_t fallback,
                                           const char* path) {
    kept = KeptRead{};
    if (section == nullptr || key == nullptr || path == nullptr) {
        return nullptr;
    }
    std::size_t at = 0;
    kept.bytes[at++] = static_cast<std::uint8_t>(Tag::profileRead);
    if (!keepText(kept, at, section, kept.sectionAt, kept.sectionLength) ||
        !keepText(kept, at, key, kept.keyAt, kept.keyLength) || at + varintRoom > keptReadRoom) {
        return nullptr;
    }
    at = static_cast<std::size_t>(putVarint(kept.bytes + at, zigzag(fallback)) - kept.bytes);
    if (!keepText(kept, at, path, kept.pathAt, kept.pathLength)) {
        return nullptr;
    }
    kept.section = section;
    kept.key = key;
    kept.path = path;
    kept.fallback = fallback;
    kept.setting = keySettingIndex(section, key);
    kept.size = static_cast<std::uint8_t>(at);
    return &kept;
}

// The kept record of a read with these arguments and texts, made now if none holds; null when it
// cannot be kept. The entry after the last one found is asked first. An entry of the same arguments
// whose texts have changed is made afresh in its place, so that no two entries share arguments.
const KeptRead* keptRead(Recorder& r, const char* section, const char* key, std::int32_t fallback, const char* path) {
    for (std::size_t step = 0; step < keptReadCount; ++step) {
        const std::size_t index = (r.nextKeptRead + step) % keptReadCount;
        KeptRead& kept = r.keptReads[index];
        if (kept.section == section && kept.key == key && kept.path == path && kept.fallback == fallback &&
            kept.size != 0) {
            r.nextKeptRead = (index + 1) % keptReadCount;
            if (!keptTextsHold(kept, section, key, path)) {
                return keepRead(kept, section, key, fallback, path);
            }
            return &kept;
        }
    }
    KeptRead& replaced = r.keptReads[r.replacedKeptRead];
    r.nextKeptRead = (r.replacedKeptRead + 1) % keptReadCount;
    r.replacedKeptRead = r.nextKeptRead;
    return keepRead(replaced, section, key, fallback, path);
}

}  // namespace

std::uint32_t recordedReadProfileInt(const char* section, const char* key, std::int32_t fallback, const char* path) {
    const std::uint32_t value = realReadProfileInt(section, key, fallback, path);
    Recorder& r = recorder();
    appendSharedFromScript(r, [&r, section, key, fallback, path, value](ByteBuffer& out) {
        const KeptRead* kept = keptRead(r, section, key, fallback, path);
        int setting = -1;
        if (kept != nullptr && out.reserve(keptReadRoom + varintRoom)) {
            // All of the array, whatever the record's size: one copy of a known length.
            std::memcpy(out.end, kept->bytes, sizeof kept->bytes);
            out.end = putVarint(out.end + kept->size, value);
            setting = kept->setting;
        } else {
            out.byte(static_cast<std::uint8_t>(Tag::profileRead));
            out.text(section, traceFormat::longestText);
            out.text(key, traceFormat::longestText);
            out.signedVarint(fallback);
            out.text(path, traceFormat::longestText);
            out.varint(value);
            setting = section != nullptr && key != nullptr ? keySettingIndex(section, key) : -1;
        }
        if (setting >= 0) {
            noteKeySetting(r, out, setting, value);
        }
    });
    return value;
}

void recordedWriteProfileString(const char* section, const char* key, const char* value, const char* path) {
    realWriteProfileString(section, key, value, path);
    appendFromScript(recorder(), [section, key, value, path](ByteBuffer& out) {
        out.byte(static_cast<std::uint8_t>(Tag::profileWrite));
        out.text(section, traceFormat::longestText);
        out.text(key, traceFormat::longestText);
        out.text(value, traceFormat::longestText);
        out.text(path, traceFormat::longestText);
    });
}

std::uint32_t recordedFileStatus(const char* path) {
    const std::uint32_t status = realFileStatus(path);
    appendFromScript(recorder(), [path, status](ByteBuffer& out) {
        out.byte(static_cast<std::uint8_t>(Tag::fileStatus));
        out.text(path, traceFormat::longestText);
        out.varint(status);
    });
    return status;
}

void recordedErrorMessage(std::uint32_t code, char* buffer, std::uint32_t size) {
    realErrorMessage(code, buffer, size);
    appendFromScript(recorder(), [code, buffer, size](ByteBuffer& out) {
        out.byte(static_cast<std::uint8_t>(Tag::errorMessage));
        out.varint(code);
        out.varint(size);
        out.text(size > 0 ? buffer : nullptr, size);
    });
}
