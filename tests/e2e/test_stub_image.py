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


# --- hardening: header flags, imports, version information ---------------------------

IMAGE_FILE_RELOCS_STRIPPED = 0x0001
DLLCHARACTERISTICS_DYNAMIC_BASE = 0x0040
DLLCHARACTERISTICS_NX_COMPAT = 0x0100
DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE = 0x8000

# DLLs that every Windows from 7 to 11 lists under KnownDLLs (the loader takes them from
# the system directory, never from the executable's directory, where a downloaded
# installer may sit beside planted files), and ntdll, which is always loaded first.
# comctl32 is not a KnownDLL; the manifest binds it side by side to the version-6
# assembly in WinSxS, which the loader also never looks for beside the executable.
ALLOWED_IMPORTS = {
    "advapi32.dll", "clbcatq.dll", "comdlg32.dll", "gdi32.dll", "imagehlp.dll",
    "imm32.dll", "kernel32.dll", "msctf.dll", "msvcrt.dll", "normaliz.dll", "nsi.dll",
    "ntdll.dll", "ole32.dll", "oleaut32.dll", "psapi.dll", "rpcrt4.dll", "sechost.dll",
    "setupapi.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "wldap32.dll", "ws2_32.dll",
    "comctl32.dll",
}


class PeImage:
    """Just enough of a PE32 reader for the header flags and three data directories."""

    def __init__(self, image):
        self.image = image
        pe_offset = struct.unpack_from("<I", image, 0x3C)[0]
        coff = pe_offset + 4
        section_count = struct.unpack_from("<H", image, coff + 2)[0]
        optional_size = struct.unpack_from("<H", image, coff + 16)[0]
        self.characteristics = struct.unpack_from("<H", image, coff + 18)[0]
        optional = coff + 20
        self.dll_characteristics = struct.unpack_from("<H", image, optional + 70)[0]
        directory_count = struct.unpack_from("<I", image, optional + 92)[0]
        self.directories = [
            struct.unpack_from("<II", image, optional + 96 + 8 * i)
            for i in range(directory_count)
        ]
        self.sections = []
        table = optional + optional_size
        for i in range(section_count):
            virtual_size, virtual_address, raw_size, raw_pointer = struct.unpack_from(
                "<IIII", image, table + 40 * i + 8
            )
            self.sections.append((virtual_address, max(virtual_size, raw_size), raw_pointer))

    def offset(self, rva):
        for virtual_address, size, raw_pointer in self.sections:
            if virtual_address <= rva < virtual_address + size:
                return raw_pointer + rva - virtual_address
        raise AssertionError("RVA %#x lies in no section" % rva)

    def directory(self, index):
        return self.directories[index] if index < len(self.directories) else (0, 0)

    def c_string(self, rva):
        start = self.offset(rva)
        return self.image[start : self.image.index(b"\0", start)].decode("ascii")

    def imported_dlls(self):
        rva, size = self.directory(1)
        assert size > 0, "no import directory"
        names, entry = [], self.offset(rva)
        while True:
            descriptor = struct.unpack_from("<IIIII", self.image, entry)
            if descriptor == (0, 0, 0, 0, 0):
                return names
            names.append(self.c_string(descriptor[3]))
            entry += 20

    def relocation_entries(self):
        """Number of 32-bit (HIGHLOW) base relocations."""
        rva, size = self.directory(5)
        start = self.offset(rva) if size else 0
        count, position = 0, start
        while position < start + size:
            _, block_size = struct.unpack_from("<II", self.image, position)
            assert block_size >= 8, "malformed relocation block"
            entries = struct.unpack_from("<%dH" % ((block_size - 8) // 2), self.image, position + 8)
            count += sum(1 for e in entries if e >> 12 == 3)
            position += block_size
        return count

    def resource_types(self):
        """{type id: first data entry's bytes} of the resource tree (first name, language)."""
        rva, size = self.directory(2)
        assert size > 0, "no resource directory"
        base = self.offset(rva)

        def entries(directory_offset):
            named, numbered = struct.unpack_from("<HH", self.image, directory_offset + 12)
            for i in range(named + numbered):
                yield struct.unpack_from("<II", self.image, directory_offset + 16 + 8 * i)

        def first_leaf(target):
            while target & 0x80000000:
                _, target = next(entries(base + (target & 0x7FFFFFFF)))
            data_rva, data_size = struct.unpack_from("<II", self.image, base + target)
            start = self.offset(data_rva)
            return self.image[start : start + data_size]

        return {type_id: first_leaf(target) for type_id, target in entries(base)
                if not type_id & 0x80000000}


def test_header_asks_for_aslr_dep_and_terminal_server_awareness_and_keeps_relocations(stub_exe):
    pe = PeImage(stub_exe.read_bytes())
    for flag, name in [
        (DLLCHARACTERISTICS_DYNAMIC_BASE, "DYNAMIC_BASE"),
        (DLLCHARACTERISTICS_NX_COMPAT, "NX_COMPAT"),
        (DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE, "TERMINAL_SERVER_AWARE"),
    ]:
        assert pe.dll_characteristics & flag, "%s missing" % name
    # A dynamic base without relocations would be loaded at its preferred address anyway
    # (or not at all where that is taken).
    assert not pe.characteristics & IMAGE_FILE_RELOCS_STRIPPED, "relocations stripped"
    assert pe.relocation_entries() > 100, "relocation table (nearly) empty"


def test_imports_only_known_dlls_and_side_by_side_comctl32(stub_exe):
    imported = [name.lower() for name in PeImage(stub_exe.read_bytes()).imported_dlls()]
    assert "kernel32.dll" in imported, imported
    outside = sorted(set(imported) - ALLOWED_IMPORTS)
    assert not outside, "imports outside KnownDLLs: %s" % outside


def test_version_information_names_the_launcher(stub_exe):
    RT_VERSION = 16
    resources = PeImage(stub_exe.read_bytes()).resource_types()
    assert RT_VERSION in resources, "no version-information resource"
    version = resources[RT_VERSION]
    assert "VS_VERSION_INFO".encode("utf-16-le") in version
    fixed = version.index(struct.pack("<I", 0xFEEF04BD))  # VS_FIXEDFILEINFO signature
    file_version_ms, file_version_ls = struct.unpack_from("<II", version, fixed + 8)
    assert (file_version_ms, file_version_ls) != (0, 0), "file version 0.0.0.0"
    for key, value in [("OriginalFilename", "qlnlauncher.exe"), ("FileDescription", "launcher")]:
        assert key.encode("utf-16-le") in version, key
        assert value.encode("utf-16-le") in version, value
