"""The built stub is a stripped 32-bit GUI image whose last section ends the file.

The appended data block is found right behind the last section's raw data, so
anything the linker leaves after it (a COFF symbol table, string table, debug
data) would be taken for the start of the block.
"""

import struct
import subprocess


def pe_layout(image):
    """(machine, symbol table pointer, symbol count, subsystem, sections) of a PE image."""
    assert image[:2] == b"MZ", "no DOS header"
    pe_offset = struct.unpack_from("<I", image, 0x3C)[0]
    assert image[pe_offset : pe_offset + 4] == b"PE\0\0", "no PE signature"
    coff = pe_offset + 4
    machine, section_count, _, symbol_pointer, symbol_count, optional_size, _ = struct.unpack_from(
        "<HHIIIHH", image, coff
    )
    optional = coff + 20
    magic = struct.unpack_from("<H", image, optional)[0]
    subsystem = struct.unpack_from("<H", image, optional + 68)[0]
    sections = []
    table = optional + optional_size
    for i in range(section_count):
        entry = table + 40 * i
        name = image[entry : entry + 8].rstrip(b"\0").decode("ascii", "replace")
        raw_size, raw_pointer = struct.unpack_from("<II", image, entry + 16)
        sections.append((name, raw_pointer, raw_size))
    return machine, magic, symbol_pointer, symbol_count, subsystem, sections


def test_file_reports_a_32_bit_gui_executable(stub_exe):
    description = subprocess.run(
        ["file", "-b", str(stub_exe)], stdin=subprocess.DEVNULL, capture_output=True, text=True
    ).stdout
    assert description.startswith("PE32 executable (GUI) Intel 80386"), description


def test_stub_is_stripped_and_its_last_section_ends_the_file(stub_exe):
    image = stub_exe.read_bytes()
    machine, magic, symbol_pointer, symbol_count, subsystem, sections = pe_layout(image)
    assert machine == 0x14C, "not an i386 image"
    assert magic == 0x10B, "not a PE32 optional header"
    assert subsystem == 2, "not a GUI subsystem image"
    assert (symbol_pointer, symbol_count) == (0, 0), "COFF symbol table present: not stripped"
    data_sections = [s for s in sections if s[2] > 0]
    assert data_sections, "no section has raw data"
    name, raw_pointer, raw_size = max(data_sections, key=lambda s: s[1] + s[2])
    assert raw_pointer + raw_size == len(image), (
        "%d bytes after the end of section %s" % (len(image) - raw_pointer - raw_size, name)
    )
