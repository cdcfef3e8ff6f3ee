// Reading a trace: the header checked, the blocks found by their magic and CRC-32, put in frame
// order, and decoded record by record.
#include "sim/replay/traceReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "diagnostic/recordedNatives.h"
#include "diagnostic/traceBytes.h"

namespace sim::replay {
namespace {

using traceFormat::Tag;

struct Block {
    std::uint64_t frame;
    std::size_t offset;  // in the file, for messages
    std::size_t payloadAt;
    std::uint32_t payloadSize;
};

std::uint32_t little32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

std::uint64_t little64(const std::uint8_t* at) {
    return little32(at) | (static_cast<std::uint64_t>(little32(at + 4)) << 32);
}

// A whole, sound block at offset, or false.
bool blockAt(const std::vector<std::uint8_t>& bytes, std::size_t offset, Block& block) {
    if (bytes.size() - offset < traceFormat::blockHeaderSize) {
        return false;
    }
    const std::uint8_t* at = bytes.data() + offset;
    if (little32(at) != traceFormat::blockMagic) {
        return false;
    }
    const std::uint32_t size = little32(at + 4);
    if (bytes.size() - offset - traceFormat::blockHeaderSize < size) {
        return false;
    }
    const std::uint8_t* payload = at + traceFormat::blockHeaderSize;
    if (crc32(payload, size) != little32(at + 16)) {
        return false;
    }
    block = Block{little64(at + 8), offset, offset + traceFormat::blockHeaderSize, size};
    return true;
}

// The blocks in a run from offset, each following the last in place and in frame order.
std::vector<Block> chainFrom(const std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t& end) {
    std::vector<Block> chain;
    Block block{};
    while (offset < bytes.size() && blockAt(bytes, offset, block) &&
           (chain.empty() || block.frame == chain.back().frame + 1)) {
        chain.push_back(block);
        offset = block.payloadAt + block.payloadSize;
    }
    end = offset;
    return chain;
}

std::size_t nextBlockFrom(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    Block block{};
    for (; offset + traceFormat::blockHeaderSize <= bytes.size(); ++offset) {
        if (blockAt(bytes, offset, block)) {
            return offset;
        }
    }
    return bytes.size();
}

std::string readText(ByteReader& in, bool& isNull) { return std::string(in.text(isNull)); }

void addText(ByteReader& in, TraceEntry& entry) {
    bool isNull = false;
    entry.texts.push_back(readText(in, isNull));
    entry.textsNull.push_back(isNull);
}

void addNumbers(ByteReader& in, TraceEntry& entry, int count) {
    for (int i = 0; i < count; ++i) {
        entry.numbers.push_back(static_cast<std::int64_t>(in.varint()));
    }
}

void addSigned(ByteReader& in, TraceEntry& entry, int count) {
    for (int i = 0; i < count; ++i) {
        entry.numbers.push_back(in.signedVarint());
    }
}

void decodeNative(ByteReader& in, TraceEntry& entry) {
    entry.native = static_cast<int>(in.varint());
    if (in.failed || entry.native < 0 || static_cast<std::size_t>(entry.native) >= recordedNativeCount()) {
        in.failed = true;
        return;
    }
    const RecordedNative& row = recordedNative(static_cast<std::size_t>(entry.native));
    entry.hash = row.hash;
    const std::uint64_t count = in.varint();
    if (count > 64) {
        in.failed = true;
        return;
    }
    const std::size_t fixed = std::strcspn(row.arguments, ".");
    for (std::uint64_t i = 0; i < count && !in.failed; ++i) {
        TraceEntry::Argument argument;
        argument.kind = i < fixed ? row.arguments[i] : 's';
        if (argument.kind == 's' || argument.kind == '.') {
            argument.kind = 's';
            argument.text = readText(in, argument.textNull);
        } else {
            argument.value = in.varint();
        }
        entry.arguments.push_back(std::move(argument));
    }
    if (row.result == 't') {
        entry.resultText = readText(in, entry.resultTextNull);
    } else {
        const int slots = row.result == '1' ? 1 : row.result == '3' ? 3 : 0;
        for (int i = 0; i < slots; ++i) {
            entry.results.push_back(in.varint());
        }
    }
    for (const TraceEntry::Argument& argument : entry.arguments) {
        if ((argument.kind == '4' || argument.kind == 'V') && argument.value != 0) {
            std::vector<std::uint64_t> contents(argument.kind == 'V' ? 3 : 1);
            for (std::uint64_t& slot : contents) {
                slot = in.varint();
            }
            entry.outContents.push_back(std::move(contents));
        }
    }
}

void decodeKeyRecord(ByteReader& in, TraceEntry& entry) {
    addNumbers(in, entry, 1);
    addSigned(in, entry, 3);
}

// One record's fields after its tag; false when the tag is none the recorder writes.
bool decodeEntry(ByteReader& in, TraceEntry& entry) {
    switch (entry.tag) {
        case Tag::scriptStart:
        case Tag::scriptReturned:
        case Tag::end: return true;
        case Tag::frameStart:
            addNumbers(in, entry, 3);  // frame, transformed, saved model
            addSigned(in, entry, 3);   // body flame, muzzle flame, bullet count
            addNumbers(in, entry, 2);  // last spit tick, has spat
            for (std::size_t i = 0; i < traceFormat::keySettingCount && !in.failed; ++i) {
                const std::uint64_t key = in.varint();
                entry.numbers.push_back(static_cast<std::int64_t>(key));
                if (key != traceFormat::noKey) {
                    decodeKeyRecord(in, entry);
                }
            }
            return true;
        case Tag::native: decodeNative(in, entry); return true;
        case Tag::unknownNative: {
            entry.hash = in.fixed64();
            const std::uint64_t count = in.varint();
            if (count > 64) {
                in.failed = true;
                return true;
            }
            for (std::uint64_t i = 0; i < count; ++i) {
                TraceEntry::Argument argument;
                argument.value = in.varint();
                entry.arguments.push_back(argument);
            }
            for (int i = 0; i < 3; ++i) {
                entry.results.push_back(in.varint());
            }
            return true;
        }
        case Tag::wait:
            addNumbers(in, entry, 1);
            // Then triples of global (1-based), slot, value, ended by a 0.
            for (;;) {
                const std::uint64_t global = in.varint();
                if (in.failed || global == 0) {
                    return true;
                }
                entry.numbers.push_back(static_cast<std::int64_t>(global));
                addNumbers(in, entry, 2);
            }
        case Tag::global:
            addSigned(in, entry, 1);
            addNumbers(in, entry, static_cast<int>(traceFormat::globalSlotCount));
            return true;
        case Tag::peds: {
            addSigned(in, entry, 2);
            const std::int64_t capacity = entry.numbers[0];
            const std::int64_t count = entry.numbers[1];
            const std::int64_t written = std::max<std::int64_t>(0, std::min(count, capacity));
            if (written > 1 << 20) {
                in.failed = true;
                return true;
            }
            addSigned(in, entry, static_cast<int>(written));
            return true;
        }
        case Tag::tick:
        case Tag::frameOverCap: addNumbers(in, entry, 1); return true;
        case Tag::calendar: addSigned(in, entry, 1); return true;
        case Tag::profileRead:
            addText(in, entry);
            addText(in, entry);
            addSigned(in, entry, 1);
            addText(in, entry);
            addNumbers(in, entry, 1);
            return true;
        case Tag::profileWrite:
            for (int i = 0; i < 4; ++i) {
                addText(in, entry);
            }
            return true;
        case Tag::fileStatus:
            addText(in, entry);
            addNumbers(in, entry, 1);
            return true;
        case Tag::errorMessage:
            addNumbers(in, entry, 2);
            addText(in, entry);
            return true;
        case Tag::keyMessage:
            addNumbers(in, entry, 3);  // key, repeats, scan code
            addSigned(in, entry, 4);   // extended, alt, was down, is up
            addNumbers(in, entry, 1);  // whether the handler read the tick
            if (entry.numbers.back() != 0) {
                addNumbers(in, entry, 1);
            }
            return true;
        case Tag::keyNamed:
            addNumbers(in, entry, 2);  // key, whether messages of it went unrecorded
            decodeKeyRecord(in, entry);
            return true;
    }
    return false;
}

// Decodes a block's records onto the entries; false (with the reason) when they do not read.
bool decodeBlock(const std::vector<std::uint8_t>& bytes, const Block& block, std::vector<TraceEntry>& entries,
                 std::string& problem) {
    ByteReader in{bytes.data() + block.payloadAt, block.payloadSize, 0, false};
    while (!in.atEnd()) {
        TraceEntry entry;
        entry.frame = block.frame;
        entry.tag = static_cast<Tag>(in.byte());
        const std::size_t at = in.at - 1;
        if (!decodeEntry(in, entry) || in.failed) {
            problem = "frame " + std::to_string(block.frame) + " (the block at byte " + std::to_string(block.offset) +
                      "): a record at byte " + std::to_string(at) + " of the block does not read";
            return false;
        }
        entries.push_back(std::move(entry));
    }
    return true;
}

}  // namespace

std::string hexDigest(const Sha256& digest) {
    std::string text;
    char pair[3];
    for (const std::uint8_t value : digest) {
        std::snprintf(pair, sizeof pair, "%02x", value);
        text += pair;
    }
    return text;
}

TraceFile readTraceFile(const std::string& path) {
    TraceFile trace;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        trace.damaged = true;
        trace.problem = "cannot open " + path;
        return trace;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < traceFormat::headerSize ||
        std::memcmp(bytes.data(), traceFormat::magic, sizeof traceFormat::magic) != 0) {
        trace.damaged = true;
        trace.problem = path + " is no Cinderhoof trace: it does not begin with \"Cinderhoof trace\"";
        return trace;
    }
    const std::uint8_t* header = bytes.data() + sizeof traceFormat::magic;
    trace.version = little32(header);
    trace.wrapped = little32(header + 4) != 0;
    trace.cap = little64(header + 8);
    std::copy(header + 16, header + 48, trace.dll.begin());
    if (trace.version != traceFormat::version) {
        trace.otherVersion = true;
        trace.problem = path + " is a trace of format version " + std::to_string(trace.version) +
                        "; this cinderhoof-sim reads version " + std::to_string(traceFormat::version) +
                        ": replay it with the cinderhoof-sim of the release that recorded it";
        return trace;
    }

    // The newest frames run from the start of the body; after a wrap the older ones follow further on.
    std::size_t end = 0;
    std::vector<Block> newer = chainFrom(bytes, traceFormat::headerSize, end);
    std::vector<Block> blocks;
    if (trace.wrapped) {
        std::size_t olderEnd = 0;
        const std::vector<Block> older = chainFrom(bytes, nextBlockFrom(bytes, end), olderEnd);
        if (!older.empty() && !newer.empty() && older.back().frame + 1 == newer.front().frame) {
            blocks = older;
        }
        blocks.insert(blocks.end(), newer.begin(), newer.end());
    } else {
        blocks = newer;
        if (end < bytes.size()) {
            // More bytes after the last sound block: a block cut short by a crash in its writing is
            // the last thing in the file; anything sound after it means the file was damaged.
            const std::size_t next = nextBlockFrom(bytes, end + 1);
            const std::string frame = blocks.empty() ? "its first frame"
                                                     : "frame " + std::to_string(blocks.back().frame + 1);
            if (next < bytes.size()) {
                trace.damaged = true;
                trace.problem = "damaged at byte " + std::to_string(end) + ": the block of " + frame +
                                " fails its check, and sound frames follow it";
            } else {
                trace.problem = "cut short at byte " + std::to_string(end) + ", in the middle of writing " + frame;
            }
        }
    }
    if (blocks.empty()) {
        trace.damaged = true;
        if (trace.problem.empty()) {
            trace.problem = "the trace holds no whole frame";
        }
        return trace;
    }
    trace.firstFrame = blocks.front().frame;
    trace.lastFrame = blocks.front().frame;
    for (const Block& block : blocks) {
        std::string problem;
        if (!decodeBlock(bytes, block, trace.entries, problem)) {
            trace.damaged = true;
            trace.problem = "damaged in " + problem;
            return trace;
        }
        trace.lastFrame = block.frame;
    }
    // The recorder ended the trace at a frame too large for its cap: the frames before it are whole.
    if (!trace.entries.empty() && trace.entries.back().tag == Tag::frameOverCap) {
        const TraceEntry note = trace.entries.back();
        trace.entries.pop_back();
        trace.ended = "the recording stopped at frame " + std::to_string(note.frame) + ": its record of " +
                      std::to_string(note.numbers.at(0)) + " bytes does not fit in the trace's cap of " +
                      std::to_string(trace.cap) + " bytes (" + traceFormat::capVariable + ")";
        if (note.frame == trace.firstFrame) {
            trace.damaged = true;
            trace.problem = trace.ended + ", and no frame before it is kept";
            return trace;
        }
        trace.lastFrame = note.frame - 1;
    }
    trace.whole = !trace.entries.empty() && trace.entries.back().tag == Tag::end;
    return trace;
}

}  // namespace sim::replay
