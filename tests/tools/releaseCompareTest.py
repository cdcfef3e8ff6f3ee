#!/usr/bin/env python3
# Tests of tools/releaseCompare.py on tiny files built here: where it says a PE image, a zip and
# SHA256SUMS differ, and what `tools/check-reproducible --compare` says of two release folders.
import hashlib
import io
import re
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
tools = Path(__file__).resolve().parent.parent.parent / "tools"
sys.path.insert(0, str(tools))
import releaseCompare  # noqa: E402


def minimalPe():
    # A PE32+ image as a linker lays it out, with nothing but what naming a place reads: the MZ
    # header pointing at "PE\0\0" at 0x40, the file header (time stamp at 0x48), the optional header
    # (checksum at 0x98) with 16 data directories, and five sections 0x200 bytes each from 0x400.
    # The export directory opens .edata, two debug entries sit 0x10 into .rdata, the resource
    # directory opens .rsrc, and the last section's long name is "/4" into the string table.
    image = bytearray(0xE00)
    image[0:2] = b"MZ"
    struct.pack_into("<I", image, 0x3C, 0x40)
    image[0x40:0x44] = b"PE\0\0"
    struct.pack_into("<HHIIIHH", image, 0x44, 0x8664, 5, 0x5EED, 0xE00, 0, 240, 0x2022)
    struct.pack_into("<H", image, 0x58, 0x20B)
    struct.pack_into("<I", image, 0x58 + 64, 0xC0FFEE)
    struct.pack_into("<I", image, 0x58 + 108, 16)
    for index, rva, size in ((0, 0x2000, 40), (2, 0x4000, 16), (6, 0x3010, 56)):
        struct.pack_into("<II", image, 0x58 + 112 + 8 * index, rva, size)
    for index, name in enumerate((b".text", b".edata", b".rdata", b".rsrc", b"/4")):
        struct.pack_into("<8sIIII", image, 0x148 + 40 * index, name, 0x200, 0x1000 * (index + 1), 0x200,
                         0x400 + 0x200 * index)
    for stamp in (0x604, 0x814, 0x830, 0xA04):
        struct.pack_into("<I", image, stamp, 0x5EED)
    strings = b".debug_info\0"
    return bytes(image) + struct.pack("<I", 4 + len(strings)) + strings


def flipped(data, offset):
    changed = bytearray(data)
    changed[offset] ^= 0x5A
    return bytes(changed)


def makeZip(files, dated=(2026, 1, 1, 0, 0, 0), modes=0o644, comment=b""):
    stream = io.BytesIO()
    with zipfile.ZipFile(stream, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, content in files.items():
            info = zipfile.ZipInfo(name, dated)
            info.external_attr = (modes if name == "README.txt" else 0o644) << 16
            info.compress_type = zipfile.ZIP_STORED if name == "README.txt" else zipfile.ZIP_DEFLATED
            archive.writestr(info, content)
        archive.comment = comment
    return stream.getvalue()


files = {"Cinderhoof.asi": minimalPe(), "Cinderhoof.ini": b"[Settings]\r\nMuzzle Fire=1\r\n",
         "README.txt": b"Cinderhoof 1.0\r\n" * 8}
zipName = "Cinderhoof-1.0.zip"


def sumsLines(zipBytes, names=tuple(files), marker=" "):
    lines = [f"{hashlib.sha256(zipBytes).hexdigest()}  {zipName}\n"]
    lines += [f"{hashlib.sha256(files[name]).hexdigest()} {marker}{name}\n" for name in names]
    return "".join(lines).encode()


class PlaceTest(unittest.TestCase):
    def testPeImage(self):
        image = minimalPe()
        for offset, place in ((0x49, "the PE header's time stamp"), (0x98, "the PE header's checksum"),
                              (0x607, "the time stamp of the export directory (section .edata)"),
                              (0xA04, "the time stamp of the resource directory (section .rsrc)"),
                              (0x814, "the time stamp of the debug directory entry 0 (section .rdata)"),
                              (0x830, "the time stamp of the debug directory entry 1 (section .rdata)"),
                              (0x603, "section .edata, 0x3 bytes in"), (0x410, "section .text, 0x10 bytes in"),
                              (0xC20, "section .debug_info, 0x20 bytes in"), (0x10, "the PE headers"),
                              (0x150, "the PE headers"), (0xE02, "past the sections")):
            with self.subTest(offset=hex(offset)):
                said = releaseCompare.difference("Cinderhoof.asi", image, flipped(image, offset), "asi")
                self.assertIn(f"first at offset 0x{offset:x} ({offset}): {place}", said)
                self.assertTrue(said.endswith("; 1 byte differs"), said)

    def testEveryPlaceOnce(self):
        # What a link time stamp changes, and two runs in one section, which count as one place.
        image = minimalPe()
        changed = image
        for offset in (0x48, 0x98, 0x604, 0x410, 0x420):
            changed = flipped(changed, offset)
        self.assertEqual(releaseCompare.difference("  Cinderhoof.asi inside", image, changed, "asi").splitlines(), [
            "  Cinderhoof.asi inside differs: first at offset 0x48 (72): the PE header's time stamp; 5 bytes differ",
            "      and at 0x98 (152): the PE header's checksum",
            "      and at 0x410 (1040): section .text, 0x10 bytes in",
            "      and at 0x604 (1540): the time stamp of the export directory (section .edata)"])

    def testZip(self):
        shipped = makeZip(files)
        readmeStart = shipped.index(b"Cinderhoof 1.0")
        for what, other, place in (
                ("a date", makeZip(files, dated=(2029, 9, 9, 9, 9, 8)), "the entry of Cinderhoof.asi: its date and time"),
                ("a byte", flipped(shipped, readmeStart + 3), "the entry of README.txt: its compressed bytes, 0x3 in"),
                ("a mode", makeZip(files, modes=0o640),
                 "the central directory's record of README.txt: its modes (external attributes)"),
                ("a comment", makeZip(files, comment=b"built here"), "the end record of the central directory")):
            with self.subTest(what=what):
                said = releaseCompare.difference(zipName, shipped, other, "zip")
                self.assertRegex(said, r"first at offset 0x[0-9a-f]+ \([0-9]+\): " + re.escape(place))

    def testSha256Sums(self):
        shipped = sumsLines(makeZip(files))
        for what, other, place in (("a checksum", flipped(shipped, 140), "the line for Cinderhoof.asi"),
                                   ("a line more", shipped + b"0" * 64 + b"  extra.txt\n", "the line for extra.txt"),
                                   ("a line less", shipped[:shipped.rindex(b"\n", 0, -1) + 1], "the line for README.txt")):
            with self.subTest(what=what):
                said = releaseCompare.difference("SHA256SUMS", shipped, other, "sums")
                self.assertIn(place, said)


class CompareTest(unittest.TestCase):
    """`tools/check-reproducible --compare A B`, as a user runs it."""

    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.folders = [Path(self.scratch.name, name) for name in ("mine", "download")]
        self.zip = makeZip(files)
        for folder in self.folders:
            folder.mkdir()
            (folder / zipName).write_bytes(self.zip)
            (folder / "SHA256SUMS").write_bytes(sumsLines(self.zip))

    def tearDown(self):
        self.scratch.cleanup()

    def compare(self):
        run = subprocess.run(["bash", str(tools / "check-reproducible"), "--compare", *map(str, self.folders)],
                             capture_output=True, text=True)
        return run.returncode, run.stdout + run.stderr

    def middleOfDll(self):
        with zipfile.ZipFile(io.BytesIO(self.zip)) as archive:
            entry = archive.getinfo("Cinderhoof.asi")
        return entry.header_offset + 30 + len(entry.filename) + entry.compress_size // 2

    def testSameRelease(self):
        status, said = self.compare()
        self.assertEqual((status, said.strip()), (0, f"{self.folders[0]} and {self.folders[1]} hold the same "
                                                     "release, byte for byte"))

    def testOnlySha256SumsDiffer(self):
        # Each SHA256SUMS matches its files: only comparing the two catches the difference.
        for what, sums in (("lines in another order", sumsLines(self.zip, names=reversed(files))),
                           ("binary-mode markers", sumsLines(self.zip, marker="*")),
                           ("a line left out", sumsLines(self.zip, names=("Cinderhoof.asi", "README.txt")))):
            with self.subTest(what=what):
                (self.folders[1] / "SHA256SUMS").write_bytes(sums)
                status, said = self.compare()
                self.assertEqual(status, 1, said)
                self.assertRegex(said, r"^SHA256SUMS differs: first at offset 0x[0-9a-f]+ \([0-9]+\): the line for ")
                self.assertNotIn("same release", said)

    def testSha256SumsInBinaryModeOnEveryLine(self):
        # `sha256sum -b` marks every line with "*", the zip's own too.
        for folder in self.folders:
            sums = sumsLines(self.zip, marker="*").replace(f"  {zipName}".encode(), f" *{zipName}".encode())
            (folder / "SHA256SUMS").write_bytes(sums)
        status, said = self.compare()
        self.assertEqual(status, 0, said)
        self.assertIn("hold the same release, byte for byte", said)

    def testReleasesOfTwoVersions(self):
        other = "Cinderhoof-1.1.zip"
        (self.folders[1] / zipName).rename(self.folders[1] / other)
        (self.folders[1] / "SHA256SUMS").write_bytes(sumsLines(self.zip).replace(zipName.encode(), other.encode()))
        status, said = self.compare()
        self.assertEqual(status, 1, said)
        self.assertIn(f"the two are releases of other versions: {zipName} and {other}", said)

    def testDamagedZipNamesItsFolder(self):
        for damaged in (0, 1):
            # A zip that still unpacks is caught by its own SHA256SUMS line.
            for what, broken, verdict in (
                    ("a byte of the DLL's compressed bytes", flipped(self.zip, self.middleOfDll()), "is damaged ("),
                    ("cut short", self.zip[:len(self.zip) // 2], "is damaged ("),
                    ("the system that made an entry", flipped(self.zip, self.zip.index(b"PK\1\2") + 5),
                     "does not have the checksum its SHA256SUMS gives")):
                with self.subTest(damaged=self.folders[damaged].name, what=what):
                    (self.folders[damaged] / zipName).write_bytes(broken)
                    (self.folders[1 - damaged] / zipName).write_bytes(self.zip)
                    status, said = self.compare()
                    self.assertEqual(status, 1, said)
                    self.assertIn(f"{self.folders[damaged]}/{zipName} {verdict}", said)
                    self.assertNotIn(str(self.folders[1 - damaged]), said)


if __name__ == "__main__":
    unittest.main()
