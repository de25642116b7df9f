"""An installer block written byte by byte in Python, independent of the project's builder.

The launcher has to treat its block as untrusted: anyone can append one. These helpers
write blocks the builder would refuse (names that climb out of the temporary directory,
lists longer than a configuration buffer, covered lengths that cover too little), so the
tests see what the launcher itself does with them.

Layout (little-endian): magic, integrity flag, CRC-32 of the covered region, covered
length (64-bit); then the covered region: narrow entries, default messages, language
tables, the included-file records (64-bit size, content XORed with 0x88), remaining data.
"""

import struct
import zlib
from dataclasses import dataclass, field

from harness import appended_data_start

MAGIC = 0xE8E413D5


def _string(data):
    return struct.pack("<i", len(data)) + data


def _wide(text):
    return _string(text.encode("utf-16-le"))


def _record(content):
    return struct.pack("<q", len(content)) + bytes(b ^ 0x88 for b in content)


@dataclass
class Block:
    """Contents of one block. `files` is a list of (name, content); ids 2002 and 2003 are
    filled from it unless `entries` already holds them."""

    entries: dict = field(default_factory=dict)
    messages: dict = field(default_factory=dict)
    languages: list = field(default_factory=list)  # (code, {id: text})
    files: list = field(default_factory=list)
    remaining: bytes = b""
    integrity: int = 1
    records: bytes = None  # raw included-file records instead of those made from `files`

    def all_entries(self):
        entries = dict(self.entries)
        entries.setdefault(2002, str(len(self.files)))
        entries.setdefault(2003, ";".join(name for name, _ in self.files))
        return entries

    def tables(self):
        """The narrow, message and language tables: the covered region up to the files."""
        entries = self.all_entries()
        out = struct.pack("<i", len(entries))
        for key, value in entries.items():
            raw = value if isinstance(value, bytes) else value.encode("latin-1")
            out += struct.pack("<i", key) + _string(raw)
        out += struct.pack("<i", len(self.messages))
        for key, text in self.messages.items():
            out += struct.pack("<i", key) + _wide(text)
        out += struct.pack("<i", len(self.languages))
        for code, texts in self.languages:
            out += _string(code.encode()) + struct.pack("<i", len(texts))
            for key, text in texts.items():
                out += struct.pack("<i", key) + _wide(text)
        return out

    def region(self):
        records = self.records
        if records is None:
            records = b"".join(_record(content) for _, content in self.files)
        return self.tables() + records + self.remaining

    def to_bytes(self, covered_length=None):
        """The block; covered_length replaces the true length (the CRC is then computed
        over exactly that many bytes of the region, as an honest writer of that length)."""
        region = self.region()
        length = len(region) if covered_length is None else covered_length
        crc = zlib.crc32(region[: max(length, 0)]) & 0xFFFFFFFF
        return struct.pack("<IiIq", MAGIC, self.integrity, crc, length) + region


def write_installer(stub_exe, path, block, covered_length=None):
    """The stub (cut at the end of its last section) followed by the block; returns path."""
    stub = stub_exe.read_bytes()
    data = stub[: appended_data_start(stub)] + block.to_bytes(covered_length)
    path.write_bytes(data)
    return path
