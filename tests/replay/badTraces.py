#!/usr/bin/env python3
# The bad traces, one table: diagnostic traces made by hand or changed from a recorded one (their
# blocks' CRCs made good again, so that the change reaches past the checksum), each run through
# report, convert and replay, which must refuse it with its reason (exit 2) or, for a frame's
# recorded state changed, diverge naming the field (exit 1). The stories' own table is
# tests/report/roundTrip.sh's.
# Usage: badTraces.py SIM SOURCE_DIR WORK_DIR
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import zlib

sim, source, work = sys.argv[1:4]
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)

MAGIC = b"Cinderhoof trace"
VERSION = 2
BLOCK_MAGIC = 0x314D5246


def varint(value):
    out = bytearray()
    while value >= 0x80:
        out.append((value & 0x7F) | 0x80)
        value >>= 7
    out.append(value)
    return bytes(out)


def zigzag(value):
    return varint((value << 1) ^ (value >> 63) if value < 0 else value << 1)


def read_varint(data, at):
    value = shift = 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, at


def header(cap=64 << 20, wrapped=0, dll=None):
    dll = dll if dll is not None else hashlib.sha256(open(sim, "rb").read()).digest()
    head = MAGIC + struct.pack("<IIQ", VERSION, wrapped, cap) + dll
    return head + struct.pack("<I", zlib.crc32(head))


def block(frame, payload, crc=None):
    crc = zlib.crc32(payload) if crc is None else crc
    return struct.pack("<IIQI", BLOCK_MAGIC, len(payload), frame, crc) + payload


def blocks(data, at=len(header())):
    """The blocks of a recorded trace that never went round its cap: (frame, payload) each."""
    found = []
    while at < len(data):
        _, size, frame, _ = struct.unpack_from("<IIQI", data, at)
        found.append((frame, data[at + 20:at + 20 + size]))
        at += 20 + size
    return found


natives = [m.group(1) for m in re.finditer(r"^NATIVE\((\w+),", open(f"{source}/src/host/nativeList.h").read(), re.M)]


def native(name, args):
    """A native's record holding the given value arguments only."""
    return b"N" + varint(natives.index(name)) + varint(len(args)) + b"".join(varint(a) for a in args)


def hand_made(*payloads, first=0):
    return header() + b"".join(block((first + i) % (1 << 64), p) for i, p in enumerate(payloads))


recorded_path = f"{work}/showcase.bin"
subprocess.run([sim, "record", f"{source}/scenarios/showcase.txt", recorded_path, "--quiet", "--dll", sim],
               check=True, stdout=subprocess.DEVNULL)
recorded = open(recorded_path, "rb").read()
recorded_blocks = blocks(recorded)

# The frame-start fields in the order the recorder writes them: (name, zigzag-encoded); then each
# key the settings name, 255 for none, and its record.
frame_start_fields = [("frame", False), ("transformed state", False), ("saved model", False), ("body flame", True),
                      ("muzzle flame", True), ("bullet count", True), ("last spit tick", False), ("spat state", False)]
key_fields = [("tick", False), ("host flag 5", True), ("host flag 6", True), ("release", True)]
middle = len(recorded_blocks) // 2


def frame_start_layout(payload):
    """Each field of a frame-start record: (name, signed, start, end)."""
    assert payload[0:1] == b"M", "the middle block does not start with its frame's state"
    layout, at = [], 1
    for name, signed in frame_start_fields:
        _, after = read_varint(payload, at)
        layout.append((name, signed, at, after))
        at = after
    for _ in range(3):
        key, at = read_varint(payload, at)
        for name, signed in key_fields if key != 255 else []:
            _, after = read_varint(payload, at)
            layout.append((f"key 0x{key:X}'s {name}", signed, at, after))
            at = after
    return layout


middle_layout = frame_start_layout(recorded_blocks[middle][1])


def with_frame_start_changed(field):
    """The recorded trace with one field of a frame's recorded state, in its middle, one more."""
    out = bytearray(header())
    for index, (frame, payload) in enumerate(recorded_blocks):
        if index == middle:
            _, signed, start, end = middle_layout[field]
            value, _ = read_varint(payload, start)
            value = (value >> 1) ^ -(value & 1) if signed else value
            payload = payload[:start] + (zigzag(value + 1) if signed else varint(value + 1)) + payload[end:]
        out += block(frame, payload)
    return bytes(out)


def with_first_record_changed(old, new):
    """The recorded trace with the first of its first frame's records that are old (their bytes) given as new."""
    frame, payload = recorded_blocks[0]
    assert old in payload, f"the first frame holds no record {old}"
    changed = block(frame, payload.replace(old, new, 1))
    return header() + changed + b"".join(block(f, p) for f, p in recorded_blocks[1:])


def with_first_call_changed(name, old, new):
    """The recorded trace with its first call of a native of one value argument, old, given new instead."""
    return with_first_record_changed(native(name, [old]), native(name, [new]))


def text(value):
    return varint(len(value) + 1) + value


def flipped(data, at):
    changed = bytearray(data)
    changed[at] ^= 0xFF
    return bytes(changed)


dll_at = len(MAGIC) + 16
resync_tail = b"".join(struct.pack("<IIQI", BLOCK_MAGIC, 1 << 19, 9, 0) for _ in range((1 << 20) // 20))
all_three = ["report", "convert", "replay"]
# name, the file's bytes (a folder for None), the commands, the exit, what the output says.
cases = [
    ("short shootBullet", hand_made(b"S" + native("shootBullet", [1]) + b"Z"), all_three, 2,
     r"damaged in frame 0 .*a call of shootBullet with 1 argument, where it takes 14"),
    ("addExplosion with none", hand_made(b"S" + native("addExplosion", []) + b"Z"), all_three, 2,
     r"damaged in frame 0 .*a call of addExplosion with 0 arguments, where it takes 8"),
    ("worldToScreen with none", hand_made(b"S" + native("worldToScreen", []) + b"Z"), all_three, 2,
     r"a call of worldToScreen with 0 arguments, where it takes 5"),
    ("unknown native", hand_made(b"S" + b"U" + struct.pack("<Q", 0x1234) + varint(0) + varint(0) * 3 + b"Z"),
     all_three, 2, r"damaged in frame 0 .*native 0x1234, which is in no list of this cinderhoof-sim"),
    ("false block headers", recorded[:len(header())] + b"".join(block(f, p) for f, p in recorded_blocks[:2]) +
     resync_tail, all_three, 2, r"damaged at byte [0-9]+: the block of frame 2 fails its check"),
    ("larger than its cap", None, all_three, 2, r"more than the cap of 67108864 bytes its header names"),
    ("a folder", "folder", all_three, 2, r"is a folder"),
    ("empty", b"", all_three, 2, r"is an empty diagnostic trace \(0 bytes\).*nothing in it to tell"),
    ("fingerprint flipped", flipped(recorded, dll_at + 5), all_three, 2, r"damaged header: its check fails"),
    ("frames past 2\\^64", hand_made(b"S", b"W" + varint(20) + varint(0), b"Z", first=(1 << 64) - 2), all_three, 2,
     r"damaged at byte [0-9]+: the block there holds frame 0 where no further frame was due"),
    ("the header alone", recorded[:len(header())], all_three, 2,
     r"holds no whole frame.*the game stopped before the plug-in's first frame ended"),
    ("cut in its first frame", recorded[:len(header()) + 30], all_three, 2,
     r"cut short at byte [0-9]+, in the middle of writing its first frame.*first frame ended"),
    ("bytes after its end", recorded + bytes(1000), all_three, 2,
     r"1000 bytes follow the end of the recording"),
    ("a failed block with bytes after it", recorded[:len(header())] + block(*recorded_blocks[0]) +
     flipped(block(*recorded_blocks[1]), 30) + bytes(100), all_three, 2,
     r"the block of frame 1 fails its check, and 100 bytes follow it"),
    ("wait of 2^64-1 ms", hand_made(b"S" + b"W" + varint((1 << 64) - 1) + varint(0) + b"Z"), all_three, 2,
     r"holds 18446744073709551615 where a 32-bit number belongs"),
    ("a call's argument changed", with_first_call_changed("loopedEffectExists", 0, 7), ["replay"], 1,
     r"diverged in frame 0: the plug-in made loopedEffectExists\(0\) where the trace has loopedEffectExists\(7\)"),
    ("a settings write's value changed",
     with_first_record_changed(b"w" + text(b"Settings") + text(b"Muzzle Fire") + text(b"1"),
                               b"w" + text(b"Settings") + text(b"Muzzle Fire") + text(b"0")), ["replay"], 1,
     r"diverged in frame 0: the plug-in made a settings write of \[Settings\] Muzzle Fire=1 in \S+ where the trace "
     r"has a settings write of \[Settings\] Muzzle Fire=0 in "),
    ("a settings read's default changed",
     with_first_record_changed(b"R" + text(b"Controls") + text(b"Hold Key") + zigzag(17),
                               b"R" + text(b"Controls") + text(b"Hold Key") + zigzag(18)), ["replay"], 1,
     r"diverged in frame 0: the plug-in made a settings read of \[Controls\] Hold Key \(default 17\) in \S+ where "
     r"the trace has a settings read of \[Controls\] Hold Key \(default 18\)"),
] + [(f"frame start: {name}", with_frame_start_changed(field), ["replay"], 1,
      r"diverged by the start of frame [0-9]+: the plug-in's " + re.escape(name) + r" is -?[0-9]+ where the trace has")
     for field, (name, _, _, _) in enumerate(middle_layout) if field > 0]

failures = 0
for number, (name, data, commands, code, pattern) in enumerate(cases):
    path = f"{work}/case-{number}.bin"
    if data == "folder":
        os.makedirs(path)
    elif data is None:
        # A sound trace followed by a 2 GB hole, made sparse: refused from its size, not read through.
        with open(path, "wb") as out:
            out.write(recorded)
            out.truncate(2 << 30)
    else:
        open(path, "wb").write(data)
    for command in commands:
        args = [sim, command, path] + ([f"{work}/out-{number}.jsonl"] if command == "convert" else [])
        args += ["--dll", sim] if command == "replay" else []
        run = subprocess.run(args, capture_output=True, text=True, timeout=120)
        said = (run.stdout + run.stderr).replace("\n", " ")
        if run.returncode != code or not re.search(pattern, said):
            failures += 1
            print(f"FAILED: {name}: {command}: exit {run.returncode} (expected {code}), said: {said[:600]}")
        else:
            print(f"ok: {name}: {command}")
    if data is None:
        os.remove(path)
sys.exit(1 if failures else 0)
