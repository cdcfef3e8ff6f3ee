// Reading a trace: the header checked, the blocks found by their magic and CRC-32 and put in frame
// order, and each record decoded by its fields as traceFormat.h lists them.
#include "sim/replay/traceReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include "diagnostic/recordedNatives.h"
#include "diagnostic/traceBytes.h"
#include "sim/natives/nativeTable.h"
#include "sim/record/inputFile.h"
#include "sim/record/printableText.h"

namespace sim::replay {
namespace {

using traceFormat::Tag;

// The header's and a block head's fixed fields, read as the records' own are.
std::uint32_t little32(const std::uint8_t* at) { return ByteReader{at, 4}.fixed32(); }
std::uint64_t little64(const std::uint8_t* at) { return ByteReader{at, 8}.fixed64(); }

// Decodes one record's fields, keeping the first reason it does not read.
struct RecordReader {
    ByteReader in;
    TraceEntry& entry;
    std::string why;

    bool fail(const std::string& reason) {
        if (why.empty()) why = reason;
        in.failed = true;
        return false;
    }
    bool sound() {
        if (in.failed && why.empty()) why = "it runs past the block's end or holds a number that does not read";
        return !in.failed;
    }
    // The value when a Narrow holds it, else 0 and the reason.
    template <class Narrow, class Wide>
    Wide within(Wide value) {
        if (std::in_range<Narrow>(value)) return value;
        fail("it holds " + std::to_string(value) + " where a 32-bit number belongs");
        return 0;
    }
    std::uint64_t unsigned32() { return within<std::uint32_t>(in.varint()); }
    std::int64_t signed32() { return within<std::int32_t>(in.signedVarint()); }
    std::string text(bool& isNull) {
        const std::string_view value = in.text(isNull);
        if (value.size() > traceFormat::longestText) fail("a text is longer than the recorder keeps");
        return std::string(value);
    }
    void number(std::int64_t value) { entry.numbers.push_back(value); }

    void native() {
        const std::uint64_t index = in.varint();
        if (!sound()) return;
        if (index >= recordedNativeCount()) {
            fail("it names native " + std::to_string(index) + " of a list of " + std::to_string(recordedNativeCount()));
            return;
        }
        const RecordedNative& row = recordedNative(static_cast<std::size_t>(index));
        // The trace's index is the natives table's row.
        const char* name = nativeRows()[index].wrapper;
        entry.hash = row.hash;
        const bool variadic = row.arguments[row.fixed] == '.';
        const std::uint64_t count = in.varint();
        if (!sound()) return;
        if (count < row.fixed || (count > row.fixed && !variadic) || count > traceFormat::argumentSlots) {
            fail(std::string("a call of ") + name + " with " + std::to_string(count) + " argument" +
                 (count == 1 ? "" : "s") + ", where it takes " + std::to_string(row.fixed) +
                 (variadic ? " or more" : ""));
            return;
        }
        for (std::uint64_t i = 0; i < count && sound(); ++i) {
            TraceEntry::Argument argument;
            argument.kind = i < row.fixed ? row.arguments[i] : 's';
            if (argument.kind == 's') {
                argument.text = text(argument.textNull);
            } else {
                argument.value = in.varint();
                if (argument.kind != 'v' && argument.value > 1) fail("an out-pointer is neither present nor null");
            }
            entry.arguments.push_back(std::move(argument));
        }
        if (row.result == 't') {
            entry.resultText = text(entry.resultTextNull);
        } else {
            const int slots = row.result == '1' ? 1 : row.result == '3' ? 3 : 0;
            for (int i = 0; i < slots; ++i) entry.results.push_back(in.varint());
        }
        for (const TraceEntry::Argument& argument : entry.arguments) {
            if ((argument.kind == '4' || argument.kind == 'V') && argument.value != 0) {
                std::vector<std::uint64_t> contents;
                if (argument.kind == '4') {
                    contents.push_back(unsigned32());
                } else {
                    for (int i = 0; i < 3; ++i) contents.push_back(in.varint());
                }
                entry.outContents.push_back(std::move(contents));
            }
        }
    }

    void field(char letter) {
        switch (letter) {
            case 'u': number(static_cast<std::int64_t>(unsigned32())); return;
            case 'U': number(static_cast<std::int64_t>(in.varint())); return;
            case 'i': number(signed32()); return;
            case 'I': number(in.signedVarint()); return;
            case 't': {
                bool isNull = false;
                entry.texts.push_back(text(isNull));
                entry.textsNull.push_back(isNull);
                return;
            }
            case 'x': entry.hash = in.fixed64(); return;
            case 'k': {
                const std::uint64_t key = unsigned32();
                number(static_cast<std::int64_t>(key));
                if (key != 255) {
                    for (const char part : {'u', 'i', 'i', 'i'}) field(part);
                }
                return;
            }
            case 'g':
                for (std::uint32_t i = 0; i < traceFormat::globalSlotCount; ++i) field('U');
                return;
            case 'c':
                field('u');
                if (entry.numbers.back() != 0) field('u');
                return;
            case 'h': {
                const std::size_t n = entry.numbers.size();
                const std::int64_t written = std::max<std::int64_t>(0, std::min(entry.numbers[n - 1],
                                                                                entry.numbers[n - 2]));
                // Each handle takes a byte at least.
                if (static_cast<std::uint64_t>(written) > in.size - in.at) {
                    fail("it lists " + std::to_string(written) + " handles, more than the block holds");
                    return;
                }
                for (std::int64_t i = 0; i < written && sound(); ++i) field('i');
                return;
            }
            case 'w':
                for (;;) {
                    const std::uint64_t global = unsigned32();
                    if (!sound() || global == 0) return;
                    number(static_cast<std::int64_t>(global));
                    field('u');
                    field('U');
                }
            case 'n': native(); return;
            case 'a':
                fail("it is a call of native " + hexText(entry.hash) +
                     ", which is in no list of this cinderhoof-sim: the trace comes from a DLL built from other "
                     "sources; replay and tell it with the cinderhoof-sim of those sources");
                return;
            default: fail("the format has no such field");
        }
    }
};

// Decodes a block's records onto entries; false with the reason when one does not read.
bool decodeBlock(const std::uint8_t* payload, std::size_t size, std::uint64_t frame, std::vector<TraceEntry>& entries,
                 std::string& problem) {
    ByteReader in{payload, size, 0, false};
    while (!in.atEnd()) {
        const std::size_t at = in.at;
        TraceEntry entry;
        entry.frame = frame;
        entry.tag = static_cast<Tag>(in.byte());
        RecordReader reader{in, entry, {}};
        const char* fields = traceFormat::recordFields(entry.tag);
        if (fields == nullptr) {
            reader.fail("its tag " + hexText(static_cast<std::uint8_t>(entry.tag)) + " is none the recorder writes");
        }
        for (; fields != nullptr && *fields != '\0' && reader.sound(); ++fields) reader.field(*fields);
        if (reader.sound() && entry.tag == Tag::frameStart && static_cast<std::uint64_t>(entry.numbers[0]) != frame) {
            reader.fail("it starts frame " + std::to_string(static_cast<std::uint64_t>(entry.numbers[0])) +
                        " in the block of frame " + std::to_string(frame));
        }
        if (!reader.sound()) {
            problem = "the record at byte " + std::to_string(at) + " of frame " + std::to_string(frame) +
                      "'s block does not read: " + reader.why;
            return false;
        }
        in.at = reader.in.at;
        entries.push_back(std::move(entry));
    }
    return true;
}

// A frame-start record ends, after its eight numbers and three keys' slots (five numbers each, or
// one for none), with a flag and the script's first tick count.
std::optional<std::uint32_t> scriptFirstTick(const TraceEntry& start) {
    const std::vector<std::int64_t>& n = start.numbers;
    std::size_t at = 8;
    for (std::size_t slot = 0; slot < traceFormat::keySettingCount; ++slot) at += n[at] == traceFormat::noKey ? 1u : 5u;
    if (n[at] == 0) return std::nullopt;
    return static_cast<std::uint32_t>(n[at + 1]);
}

struct BlockHead {
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
    std::uint64_t frame = 0;
    std::uint32_t crc = 0;
    std::uint64_t end() const { return offset + traceFormat::blockHeaderSize + size; }
};

// The file being checked, read piece by piece.
class TraceBytes {
public:
    TraceBytes(std::ifstream& in, std::uint64_t size) : in_(in), size_(size) {}

    bool read(std::uint64_t offset, std::uint8_t* to, std::size_t count) {
        if (offset > size_ || size_ - offset < count) return false;
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(offset));
        return static_cast<bool>(in_.read(reinterpret_cast<char*>(to), static_cast<std::streamsize>(count)));
    }

    // The block header at offset whose payload fits in the file, or false.
    bool head(std::uint64_t offset, BlockHead& block) {
        std::uint8_t at[traceFormat::blockHeaderSize];
        if (!read(offset, at, sizeof at) || little32(at) != traceFormat::blockMagic) return false;
        block = BlockHead{offset, little32(at + 4), little64(at + 8), little32(at + 16)};
        return size_ - offset - sizeof at >= block.size;
    }

    // The block's payload, read whole; false when it does not read or fails its CRC.
    bool payload(const BlockHead& block, std::vector<std::uint8_t>& bytes) {
        bytes.resize(block.size);
        return read(block.offset + traceFormat::blockHeaderSize, bytes.data(), bytes.size()) &&
               crc32(bytes.data(), bytes.size()) == block.crc;
    }

    // The CRC of a payload, summed in pieces so that no block is held whole for it.
    bool crcHolds(const BlockHead& block) {
        std::uint8_t piece[1 << 16];
        std::uint32_t crc = 0;
        for (std::uint64_t done = 0; done < block.size;) {
            const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof piece, block.size - done));
            if (!read(block.offset + traceFormat::blockHeaderSize + done, piece, count)) return false;
            crc = crc32(piece, count, crc);
            done += count;
        }
        return crc == block.crc;
    }

    // The first sound block at or after offset. Each place the magic stands is tried; the CRC
    // summed over the candidates is held to budget bytes, so a file full of false block headers
    // takes time linear in its size (and is then taken for damaged): false means none found, and
    // exhausted says whether the budget ran out.
    bool findFrom(std::uint64_t offset, BlockHead& block, std::uint64_t& budget, bool& exhausted) {
        exhausted = false;
        std::uint8_t piece[(1 << 16) + 3];
        while (offset + traceFormat::blockHeaderSize <= size_) {
            const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof piece, size_ - offset));
            if (!read(offset, piece, count)) return false;
            for (std::size_t i = 0; i + 4 <= count; ++i) {
                if (little32(piece + i) != traceFormat::blockMagic || !head(offset + i, block)) continue;
                if (block.size > budget) {
                    exhausted = true;
                    return false;
                }
                budget -= block.size;
                if (crcHolds(block)) return true;
            }
            offset += count - 3;
        }
        return false;
    }

private:
    std::ifstream& in_;
    std::uint64_t size_;
};

// Follows the blocks from a sound one, each in place after the last and the next frame, checking
// and decoding each. Ends at the first that is not, at chainEnd; false when a sound block's
// records do not read (the trace's problem then says why).
struct Chain {
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    std::uint64_t firstFrame = 0;
    std::uint64_t lastFrame = 0;
    std::size_t blocks = 0;
    TraceEntry start;  // the first record of its first block
    bool endsWithEnd = false;
    // The recorder ended the chain with a block in place of a frame too large for its cap: that
    // frame, its record's size and where the block ends (the chain's frames stop before it).
    std::optional<std::uint64_t> overCapFrame;
    std::uint64_t overCapBytes = 0;
    std::uint64_t scannedTo = 0;
};

bool follow(TraceBytes& bytes, std::uint64_t offset, Chain& chain, std::string& problem) {
    chain = Chain{};
    chain.from = chain.to = chain.scannedTo = offset;
    std::vector<std::uint8_t> payload;
    std::vector<TraceEntry> entries;
    BlockHead block;
    while (bytes.head(offset, block) &&
           (chain.blocks == 0 || (chain.lastFrame != ~0ull && block.frame == chain.lastFrame + 1))) {
        if (!bytes.payload(block, payload)) break;
        entries.clear();
        std::string why;
        if (!decodeBlock(payload.data(), payload.size(), block.frame, entries, why)) {
            problem = "damaged in frame " + std::to_string(block.frame);
            problem += " (the block at byte " + std::to_string(offset) + "): " + why;
            return false;
        }
        if (!entries.empty() && entries.back().tag == Tag::frameOverCap) {
            chain.overCapFrame = block.frame;
            chain.overCapBytes = static_cast<std::uint64_t>(entries.back().numbers.at(0));
            chain.scannedTo = block.end();
            return true;
        }
        if (chain.blocks == 0) {
            chain.firstFrame = block.frame;
            if (!entries.empty()) chain.start = entries.front();
        }
        chain.lastFrame = block.frame;
        chain.endsWithEnd = !entries.empty() && entries.back().tag == Tag::end;
        ++chain.blocks;
        offset = block.end();
        chain.to = chain.scannedTo = offset;
    }
    return true;
}

TraceFile refused(TraceFile trace, std::string problem) {
    trace.damaged = true;
    trace.problem = std::move(problem);
    trace.runs.clear();
    return trace;
}

// The header's own check, then the sizes it names.
bool checkHeader(TraceFile& trace, const std::uint8_t* header, std::uint64_t size) {
    const std::uint32_t version = little32(header + sizeof traceFormat::magic);
    if (version != traceFormat::version) {
        trace.otherVersion = true;
        trace.problem = trace.path + " is a trace of format version " + std::to_string(version) +
                        "; this cinderhoof-sim reads version " + std::to_string(traceFormat::version) +
                        ": replay it with the cinderhoof-sim of the release that recorded it";
        return false;
    }
    const std::uint32_t flag = little32(header + traceFormat::wrappedAt);
    trace.wrapped = flag != 0;
    trace.cap = little64(header + traceFormat::capAt);
    std::copy(header + traceFormat::dllAt, header + traceFormat::dllAt + trace.dll.size(), trace.dll.begin());
    const std::string damagedHeader = "damaged header: ";
    if (crc32(header, traceFormat::headerCrcAt) != little32(header + traceFormat::headerCrcAt)) {
        trace = refused(trace, damagedHeader + "its check fails, so the DLL's fingerprint and the cap it names "
                                               "cannot be trusted");
        return false;
    }
    if (flag > 1 || trace.cap < traceFormat::smallestCap) {
        trace = refused(trace, damagedHeader + "it names a cap of " + std::to_string(trace.cap) +
                                   " bytes or a flag of " + std::to_string(flag) + " no recorder writes");
        return false;
    }
    // The recorder never writes past its cap: not one byte more is a trace it wrote.
    if (size > trace.cap) {
        trace = refused(trace, "it is " + std::to_string(size) + " bytes, more than the cap of " +
                                   std::to_string(trace.cap) +
                                   " bytes its header names, which the recorder never passes: it was joined to "
                                   "something else or damaged");
        return false;
    }
    return true;
}

}  // namespace

std::string whyCutShort(const TraceFile& trace) {
    if (!trace.ended.empty()) return trace.ended;
    return "cut short after frame " + std::to_string(trace.lastFrame) +
           (trace.problem.empty() ? std::string() : " (" + trace.problem + ")") +
           ": the game crashed or was still running when it was copied";
}

std::string hexDigest(const Sha256& digest) {
    std::string text;
    // Two hex digits and the terminating zero that snprintf writes. The padding keeps every byte
    // two digits wide, so 10 becomes 0a.
    char pair[3];
    for (const std::uint8_t value : digest) {
        std::snprintf(pair, sizeof pair, "%02x", value);
        text += pair;
    }
    return text;
}

TraceFile checkTraceFile(const std::string& path) {
    TraceFile trace;
    trace.path = path;
    const InputKind kind = inputKind(path);
    if (kind == InputKind::directory) {
        return refused(trace,
                       path + " is a folder: name the trace file in it (" + std::string(traceFormat::fileName) + ")");
    }
    if (kind != InputKind::regular) {
        return refused(trace, kind == InputKind::missing
                                  ? "cannot open " + path + ": there is no such file"
                                  : path + " is no file (a device or a pipe): name a trace file");
    }
    std::ifstream in(utf8Path(path), std::ios::binary | std::ios::ate);
    if (!in) return refused(trace, "cannot open " + path + ": check that the file is readable");
    const auto size = static_cast<std::uint64_t>(in.tellg());
    if (size == 0) {
        trace.advice = "free some space in the game's folder and play again";
        return refused(trace, "it is an empty diagnostic trace (0 bytes): the recorder opened it when the game "
                              "started the script but could write nothing, not even its header (a full disk, or "
                              "the game stopped at once), so there is nothing in it to tell");
    }
    TraceBytes bytes(in, size);
    std::uint8_t header[traceFormat::headerSize] = {};
    const bool headerWhole = bytes.read(0, header, std::min<std::uint64_t>(size, sizeof header));
    if (!headerWhole ||
        std::memcmp(header, traceFormat::magic, std::min<std::uint64_t>(size, sizeof traceFormat::magic)) != 0) {
        return refused(trace, path + " is no Cinderhoof trace: it does not begin with \"Cinderhoof trace\"");
    }
    if (size < sizeof header) {
        if (size >= sizeof traceFormat::magic + 4 &&
            little32(header + sizeof traceFormat::magic) != traceFormat::version) {
            checkHeader(trace, header, size);
            return trace;
        }
        return refused(trace, "damaged header: the file ends after " + std::to_string(size) + " of its " +
                                  std::to_string(sizeof header) + " bytes");
    }
    if (!checkHeader(trace, header, size)) return trace;

    // The newest frames run from the start of the body; after a wrap the older ones follow further on.
    Chain newer;
    std::string problem;
    if (!follow(bytes, traceFormat::headerSize, newer, problem)) return refused(trace, problem);
    // Resynchronising is held to summing the file's size once more.
    std::uint64_t budget = size;
    bool exhausted = false;
    BlockHead next;
    Chain older;
    if (trace.wrapped) {
        if (bytes.findFrom(newer.scannedTo, next, budget, exhausted)) {
            if (!follow(bytes, next.offset, older, problem)) return refused(trace, problem);
        }
        if (older.blocks > 0 && newer.blocks > 0 && older.lastFrame + 1 == newer.firstFrame) {
            trace.runs.push_back({older.from, older.to});
        } else {
            older = Chain{};
        }
    }
    if (newer.overCapFrame) {
        trace.ended = "the recording stopped at frame " + std::to_string(*newer.overCapFrame) + ": its record of " +
                      std::to_string(newer.overCapBytes) + " bytes does not fit in the trace's cap of " +
                      std::to_string(trace.cap) + " bytes (" + traceFormat::capVariable + ")";
        if (newer.blocks == 0 && older.blocks == 0)
            return refused(trace, trace.ended + ", and no frame before it is kept");
    }
    if (!trace.wrapped && newer.scannedTo < size) {
        // More bytes after the last sound block: a block cut short by a crash in its writing is the
        // last thing in the file; anything sound after it means the file was damaged.
        const std::string frame = newer.blocks == 0 ? "its first frame"
                                                    : "frame " + std::to_string(newer.lastFrame + 1);
        BlockHead here;
        const bool headerHere = bytes.head(newer.scannedTo, here);
        const bool soundHere = headerHere && bytes.crcHolds(here);
        if (newer.endsWithEnd) {
            // The recorder writes nothing after the end of the recording.
            trace.damaged = true;
            trace.problem = "damaged at byte " + std::to_string(newer.scannedTo) + ": " +
                            std::to_string(size - newer.scannedTo) +
                            " bytes follow the end of the recording, which the recorder never writes: the file was "
                            "joined to something else or damaged";
        } else if (soundHere) {
            trace.damaged = true;
            // Frame numbers never go round: after the last a trace can number, none is due.
            trace.problem = "damaged at byte " + std::to_string(newer.scannedTo) + ": the block there holds frame " +
                            std::to_string(here.frame) + " where " +
                            (newer.lastFrame == ~0ull ? std::string("no further frame") : frame) + " was due";
        } else {
            // A crash cuts only the block being written, the last thing in the file: a whole block
            // that fails its check with bytes after it is damage, as are sound blocks further on.
            const bool bytesAfter = headerHere && here.end() < size;
            const bool soundAfter = !bytesAfter && bytes.findFrom(newer.scannedTo + 1, next, budget, exhausted);
            if (bytesAfter || soundAfter || exhausted) {
                trace.damaged = true;
                trace.problem = "damaged at byte " + std::to_string(newer.scannedTo) + ": the block of " + frame +
                                " fails its check, and " +
                                (exhausted    ? std::string("what follows is no run of blocks the recorder writes")
                                 : soundAfter ? std::string("sound frames follow it")
                                              : std::to_string(size - here.end()) + " bytes follow it");
            } else {
                trace.problem = "cut short at byte " + std::to_string(newer.scannedTo) + ", in the middle of writing " +
                                frame;
            }
        }
    }
    if (newer.blocks > 0) trace.runs.push_back({newer.from, newer.to});
    if (trace.runs.empty()) {
        if (!trace.damaged) trace.advice = "the game stopped before the plug-in's first frame ended: play again";
        trace.damaged = true;
        if (trace.problem.empty()) trace.problem = "the trace holds no whole frame";
        return trace;
    }
    const Chain& first = older.blocks > 0 ? older : newer;
    trace.firstFrame = first.firstFrame;
    trace.lastFrame = newer.lastFrame;
    // A frame's start holds the plug-in's state then; the script's start has none to tell.
    trace.fromScriptStart = first.start.tag == Tag::scriptStart;
    if (first.start.tag == Tag::frameStart) {
        trace.scriptFirstTick = scriptFirstTick(first.start);
        trace.startsTransformed = first.start.numbers.at(1) != 0;
        trace.startCounter = static_cast<std::int32_t>(first.start.numbers.at(5));
    }
    trace.whole = newer.endsWithEnd && !trace.damaged;
    return trace;
}

TraceFrames::TraceFrames(const TraceFile& trace) : trace_(trace), in_(utf8Path(trace.path), std::ios::binary) {
    if (!trace.runs.empty()) at_ = Position{0, trace.runs.front().from};
}

bool TraceFrames::next(std::vector<TraceEntry>& entries) {
    entries.clear();
    while (at_.run < trace_.runs.size() && at_.offset >= trace_.runs[at_.run].to) {
        if (++at_.run < trace_.runs.size()) at_.offset = trace_.runs[at_.run].from;
    }
    if (at_.run >= trace_.runs.size() || !problem_.empty()) return false;
    // The file's size then is not known: a block it no longer holds does not read.
    TraceBytes bytes(in_, std::numeric_limits<std::uint64_t>::max());
    BlockHead block;
    std::string why;
    if (!bytes.head(at_.offset, block) || !bytes.payload(block, payload_) ||
        !decodeBlock(payload_.data(), payload_.size(), block.frame, entries, why)) {
        problem_ = trace_.path + " changed while it was read (at byte " + std::to_string(at_.offset) +
                   "): read it again once nothing writes it";
        entries.clear();
        return false;
    }
    at_.offset = block.end();
    return true;
}

}  // namespace sim::replay
