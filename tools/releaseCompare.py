#!/usr/bin/env python3
# Compares two release folders (the zip and SHA256SUMS that tools/release writes) byte for byte and
# names where they part: a field or section of a PE file, an entry of a zip or its central directory,
# a line of SHA256SUMS. Each folder is also checked against its own SHA256SUMS, so a damaged zip is
# named by its folder. tools/check-reproducible runs it; it reads the formats itself, with no tool.
#
# Usage: tools/releaseCompare.py RELEASE-FOLDER-A RELEASE-FOLDER-B
#   exit 0: the same release, byte for byte; 1: they differ or one is damaged; 2: not a release
import hashlib
import re
import struct
import sys
import zipfile
import zlib
from pathlib import Path


def readNumber(data, offset, size):
    # A little-endian unsigned number, or None past the end (a file cut short is named, not a crash).
    if offset < 0 or offset + size > len(data):
        return None
    return struct.unpack_from("<H" if size == 2 else "<I", data, offset)[0]


def within(offset, start, size):
    return start is not None and start <= offset < start + size


def peSections(data, fileHeader):
    # The section table follows the optional header: 40 bytes a section, the name first. A name
    # longer than 8 letters is "/N", N bytes into the string table after the COFF symbols.
    count = readNumber(data, fileHeader + 2, 2) or 0
    symbols = readNumber(data, fileHeader + 8, 4) or 0
    symbolCount = readNumber(data, fileHeader + 12, 4) or 0
    table = fileHeader + 20 + (readNumber(data, fileHeader + 16, 2) or 0)
    sections = []
    for index in range(count):
        entry = table + 40 * index
        if entry + 40 > len(data):
            break
        name = data[entry:entry + 8].rstrip(b"\0").decode("latin-1")
        if re.fullmatch(r"/[0-9]+", name) and symbols:
            start = symbols + 18 * symbolCount + int(name[1:])
            end = data.find(b"\0", start)
            if 0 <= start < len(data) and end > start:
                name = data[start:end].decode("latin-1")
        virtualAddress, rawSize, rawStart = struct.unpack_from("<III", data, entry + 12)
        sections.append((name, virtualAddress, rawStart, rawSize))
    return sections


def fileOffset(sections, rva):
    for _, virtualAddress, rawStart, rawSize in sections:
        if rawStart and virtualAddress <= rva < virtualAddress + rawSize:
            return rawStart + rva - virtualAddress
    return None


def sectionAt(sections, offset):
    for section in sections:
        # A section with no bytes in the file (.bss) has offset 0.
        if section[2] and within(offset, section[2], section[3]):
            return section
    return None


def pePlace(data, offset):
    """Where in a PE file OFFSET falls, named as a reader of the format would."""
    if data[:2] != b"MZ":
        return "the file, which is not a PE image (it does not start with MZ)"
    peHeader = readNumber(data, 0x3C, 4)
    if peHeader is None or data[peHeader:peHeader + 4] != b"PE\0\0":
        return "the file, which has no PE header where its MZ header points"
    fileHeader = peHeader + 4
    optional = fileHeader + 20
    pe32plus = readNumber(data, optional, 2) == 0x20B
    directories = optional + (112 if pe32plus else 96)
    directoryCount = readNumber(data, optional + (108 if pe32plus else 92), 4) or 0
    sections = peSections(data, fileHeader)

    fields = [(fileHeader + 4, "the PE header's time stamp"), (optional + 64, "the PE header's checksum")]
    # The export and the resource directory both begin with flags and then a time stamp; each debug
    # directory entry (28 bytes) has one in the same place.
    for index, what in ((0, "export"), (2, "resource"), (6, "debug")):
        if index >= directoryCount:
            continue
        rva = readNumber(data, directories + 8 * index, 4)
        size = readNumber(data, directories + 8 * index + 4, 4) or 0
        start = fileOffset(sections, rva) if rva else None
        if start is None:
            continue
        where = sectionAt(sections, start)[0]
        entries = min(size // 28, 16) if what == "debug" else 1
        for entry in range(entries):
            stamp = start + 28 * entry + 4
            label = f"debug directory entry {entry}" if what == "debug" else f"{what} directory"
            fields.append((stamp, f"the time stamp of the {label} (section {where})"))
    for start, name in fields:
        if within(offset, start, 4):
            return name

    section = sectionAt(sections, offset)
    if section:
        return f"section {section[0]}, 0x{offset - section[2]:x} bytes in"
    starts = [section[2] for section in sections if section[2]]
    if not starts or offset < min(starts):
        return "the PE headers"
    return "past the sections (the COFF symbols or data appended to the image)"


# The fixed fields of a zip entry's local header (30 bytes) and of its central directory record (46),
# each followed by the name, the extra field and (local) the compressed bytes or (central) a comment.
localFields = ((4, 2, "the version needed"), (6, 2, "its flags"), (8, 2, "its compression method"),
               (10, 4, "its date and time"), (14, 4, "its CRC-32"), (18, 8, "its sizes"))
centralFields = ((4, 2, "the system and version that made it"), (6, 2, "the version needed"), (8, 2, "its flags"),
                 (10, 2, "its compression method"), (12, 4, "its date and time"), (16, 4, "its CRC-32"),
                 (20, 8, "its sizes"), (36, 2, "its internal attributes (text or binary)"),
                 (38, 4, "its modes (external attributes)"), (42, 4, "the place of its entry"))


def zipEntryPlace(data, offset, record, central):
    fixed = 46 if central else 30
    nameSize = readNumber(data, record + (28 if central else 26), 2) or 0
    extraSize = readNumber(data, record + (30 if central else 28), 2) or 0
    dataStart = record + fixed + nameSize + extraSize
    for start, size, name in centralFields if central else localFields:
        if within(offset, record + start, size):
            return name
    if offset < record + fixed:
        return "its header"
    if offset < record + fixed + nameSize:
        return "its name"
    if offset < dataStart:
        return "its extra field (Unix times, owner ids)"
    if central:
        return "its comment"
    return f"its compressed bytes, 0x{offset - dataStart:x} in"


def zipPlace(data, offset):
    """The entry of a zip OFFSET falls in, or its central directory, and what in it."""
    end = data.rfind(b"PK\x05\x06", max(0, len(data) - 22 - 0xFFFF))
    central = readNumber(data, end + 16, 4) if end >= 0 else None
    count = readNumber(data, end + 10, 2) if end >= 0 else None
    if central is None or count is None:
        return "the zip, which has no central directory (it is damaged or cut short)"
    if offset >= end:
        return "the end record of the central directory (entry count, its place, the zip's comment)"
    records = []
    record = central
    for _ in range(count):
        if data[record:record + 4] != b"PK\x01\x02":
            break
        nameSize, extraSize, commentSize = (readNumber(data, record + at, 2) or 0 for at in (28, 30, 32))
        name = data[record + 46:record + 46 + nameSize].decode("utf-8", "replace")
        records.append((record, name, readNumber(data, record + 42, 4)))
        record += 46 + nameSize + extraSize + commentSize
    if offset >= central:
        for start, name, _ in reversed(records):
            if offset >= start:
                return f"the central directory's record of {name}: {zipEntryPlace(data, offset, start, True)}"
        return "the central directory"
    best = None
    for _, name, local in records:
        if local is not None and local <= offset and (best is None or local > best[1]):
            best = (name, local)
    if best is None:
        return "the zip, before its first entry"
    return f"the entry of {best[0]}: {zipEntryPlace(data, offset, best[1], False)}"


def sumsLine(line):
    # sha256sum's form: 64 hex digits, a space, then a space (text) or * (binary), then the name.
    match = re.fullmatch(rb"([0-9a-fA-F]{64}) [ *](.+?)\r?", line)
    return (match.group(1).decode().lower(), match.group(2).decode("utf-8", "replace")) if match else None


def sumsPlace(data, offset):
    """The line of a SHA256SUMS file OFFSET falls in."""
    start = 0
    for lineNumber, line in enumerate(data.split(b"\n"), 1):
        if offset <= start + len(line):
            parsed = sumsLine(line)
            return f"the line for {parsed[1]}" if parsed else f"line {lineNumber}"
        start += len(line) + 1
    return "its end"


places = {"asi": pePlace, "zip": zipPlace, "sums": sumsPlace}
shownPlaces = 6  # beyond these, other places where the two differ are only counted


def differingRuns(a, b):
    """The offsets where a run of differing bytes starts, and how many bytes differ in all; a
    longer one's tail is one run."""
    common = min(len(a), len(b))
    starts, count, at = [], 0, 0
    while at < common:
        if a[at] == b[at]:
            at += 1
            continue
        starts.append(at)
        while at < common and a[at] != b[at]:
            at += 1
            count += 1
    if len(a) != len(b):
        starts.append(common)
    return starts, count


def difference(label, a, b, kind=None):
    """None when A and B are the same bytes; otherwise where they part: the first offset and what
    is there, then each other place (a field, a section, an entry, a line) where they differ."""
    if a == b:
        return None
    common = min(len(a), len(b))
    starts, count = differingRuns(a, b)
    first = starts[0]
    extent = "1 byte differs" if count == 1 else f"{count} bytes differ"
    if len(a) != len(b):
        extent = f"{extent} in the first {common}" if count else f"the first {common} bytes are the same"
        extent += f", and the sizes are {len(a)} and {len(b)}"
    if not kind:
        return f"{label} differs: first at offset 0x{first:x} ({first}); {extent}"
    # Past the end of the shorter one, the longer one says what is there. Runs in one place (one
    # section, one entry's compressed bytes) are one place. Past a difference in size the bytes no
    # longer line up, so only the first place means something.
    seen = {}
    for start in starts if len(a) == len(b) else starts[:1]:
        place = places[kind](a if start < len(a) else b, start)
        seen.setdefault(re.sub(r", 0x[0-9a-f]+ (bytes )?in$", "", place), (start, place))
    found = list(seen.values())
    indent = " " * (len(label) - len(label.lstrip()) + 4)
    lines = [f"{label} differs: first at offset 0x{first:x} ({first}): {found[0][1]}; {extent}"]
    lines += [f"{indent}and at 0x{start:x} ({start}): {place}" for start, place in found[1:shownPlaces]]
    if len(found) > shownPlaces:
        lines.append(f"{indent}and in {len(found) - shownPlaces} more places")
    return "\n".join(lines)


def readZip(path):
    """The files of a zip by name, each read whole (so its CRC is checked), or the reason it cannot be."""
    try:
        with zipfile.ZipFile(path) as archive:
            return {info.filename: archive.read(info) for info in archive.infolist() if not info.is_dir()}, None
    # What a damaged zip raises depends on where it is damaged: in zipfile's checks, in zlib, in
    # unpacking a header.
    except (zipfile.BadZipFile, zlib.error, EOFError, NotImplementedError, ValueError, struct.error,
            OverflowError) as error:
        return None, str(error) or type(error).__name__


def releaseZip(folder):
    """The zip a release folder's SHA256SUMS names on its first line, or None."""
    try:
        first = (Path(folder) / "SHA256SUMS").read_bytes().split(b"\n", 1)[0]
    except OSError:
        return None
    parsed = sumsLine(first)
    if parsed and re.fullmatch(r"Cinderhoof-[^/]*\.zip", parsed[1]):
        return parsed[1]
    return None


def sumsProblems(folder, zipName, zipBytes, files, damaged):
    """Where a folder's SHA256SUMS does not match its zip, or the files in it."""
    problems = []
    lines = (Path(folder) / "SHA256SUMS").read_bytes().split(b"\n")
    for index, line in enumerate(lines, 1):
        if not line.strip():
            continue
        parsed = sumsLine(line)
        if parsed is None:
            problems.append(f"{folder}/SHA256SUMS line {index} is not a checksum and a file name")
            continue
        digest, name = parsed
        if name == zipName:
            if not damaged and hashlib.sha256(zipBytes).hexdigest() != digest:
                problems.append(f"{folder}/{zipName} does not have the checksum its SHA256SUMS gives: it is damaged, "
                                "or was changed after SHA256SUMS was written. Download it again, or build it again")
        elif files is None:
            continue  # the zip cannot be read: said already
        elif name not in files:
            problems.append(f"{folder}/SHA256SUMS has a line for {name}, which is neither the zip nor a file in it")
        elif hashlib.sha256(files[name]).hexdigest() != digest:
            problems.append(f"{name} in {folder}/{zipName} does not have the checksum its SHA256SUMS gives: "
                            "the two are not from one release. Download both again, or build them again")
    return problems


def compareReleases(a, b, say=print):
    """0 when release folders A and B hold the same zip and SHA256SUMS, 1 when not, 2 when one is no
    release. When the zips differ, the files inside them are compared one by one. Other files in
    the folders are not looked at."""
    for folder in (a, b):
        if releaseZip(folder) is None:
            say(f"{folder} holds no release: it needs the SHA256SUMS that tools/release writes, naming "
                "Cinderhoof-VERSION.zip on its first line")
            return 2
    zipName = releaseZip(a)
    if releaseZip(b) != zipName:
        say(f"the two are releases of other versions: {zipName} and {releaseZip(b)}")
        return 1
    for folder in (a, b):
        if not (Path(folder) / zipName).is_file():
            say(f"{folder} has no {zipName}, which its SHA256SUMS names: put the zip beside it")
            return 2

    status = 0
    zips = [(Path(folder) / zipName).read_bytes() for folder in (a, b)]
    unpacked = [readZip(Path(folder) / zipName) for folder in (a, b)]
    said = difference(zipName, zips[0], zips[1], "zip")
    if said:
        status = 1
        say(said)
    damaged = False
    for folder, (_, reason) in zip((a, b), unpacked):
        if reason:
            status = 1
            damaged = True
            say(f"{'  ' if said else ''}{folder}/{zipName} is damaged ({reason}): download it again, or build it again")
    if said and not damaged:
        compareZipContents(a, b, unpacked[0][0], unpacked[1][0], say)

    sums = [(Path(folder) / "SHA256SUMS").read_bytes() for folder in (a, b)]
    said = difference("SHA256SUMS", sums[0], sums[1], "sums")
    if said:
        status = 1
        say(said)
    for folder, zipBytes, (files, reason) in zip((a, b), zips, unpacked):
        for problem in sumsProblems(folder, zipName, zipBytes, files, reason):
            status = 1
            say(problem)
    return status


def compareZipContents(a, b, filesA, filesB, say):
    inner = False
    for name in sorted(set(filesA) | set(filesB)):
        if name not in filesA or name not in filesB:
            say(f"  only the zip in {a if name in filesA else b} holds {name}")
            inner = True
            continue
        said = difference(f"  {name} inside", filesA[name], filesB[name], "asi" if name.endswith(".asi") else None)
        if said:
            say(said)
            inner = True
    if not inner:
        say("  the files inside are the same: the zips differ in what they keep besides the bytes "
            "(dates, modes, order, compression)")


def main(arguments):
    if len(arguments) != 2:
        print("usage: tools/check-reproducible --compare RELEASE-FOLDER-A RELEASE-FOLDER-B", file=sys.stderr)
        return 2
    try:
        status = compareReleases(*arguments)
    except OSError as error:
        print(f"could not read {error.filename}: {error.strerror}", file=sys.stderr)
        return 2
    if status == 0:
        print(f"{arguments[0]} and {arguments[1]} hold the same release, byte for byte")
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
