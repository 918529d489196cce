"""Reads the resources of a Windows executable (PE32 or PE32+) straight from the file, so
the build's .exe can be checked on any host: pe_resources.py FILE TYPE ID prints that
resource's bytes (the first language's), e.g. TYPE 24 ID 1 for the application manifest.
It can also hide the manifest from Windows, to run a program as if it had none."""

import struct
import sys

RT_MANIFEST = 24


class PeFile:
    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[:2] != b"MZ" or data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("not a PE file")
        sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
        optional = pe + 24
        magic = struct.unpack_from("<H", data, optional)[0]
        directories = optional + {0x10B: 96, 0x20B: 112}[magic]
        self.resource_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
        self.sections = []
        for i in range(sections):
            size, rva, raw_size, raw = struct.unpack_from("<IIII", data, optional + optional_size + 40 * i + 8)
            self.sections.append((rva, max(size, raw_size), raw))

    def offset(self, rva):
        for start, size, raw in self.sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError(f"RVA {rva:#x} is in no section")

    def entries(self, directory):
        """(id or name, offset from the resource root, is a directory) for one directory."""
        base = self.offset(self.resource_rva)
        named, numbered = struct.unpack_from("<HH", self.data, base + directory + 12)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", self.data, base + directory + 16 + 8 * i)
            if name & 0x80000000:
                at = base + (name & 0x7FFFFFFF)
                length = struct.unpack_from("<H", self.data, at)[0]
                name = self.data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
            yield name, target & 0x7FFFFFFF, bool(target & 0x80000000)

    def resources(self):
        """{(type, name): [bytes for each language]} for the whole file."""
        found = {}
        if not self.resource_rva:
            return found
        base = self.offset(self.resource_rva)
        for kind, names, _ in self.entries(0):
            for name, languages, _ in self.entries(names):
                for _, leaf, _ in self.entries(languages):
                    rva, size = struct.unpack_from("<II", self.data, base + leaf)
                    at = self.offset(rva)
                    found.setdefault((kind, name), []).append(self.data[at:at + size])
        return found


    def without_manifest(self):
        """The file's bytes with the manifest's resource type renumbered, so that Windows
        finds no manifest; nothing else changes. Windows searches the sorted type IDs, so
        the manifest's must be the last, and its new number stays so."""
        base = self.offset(self.resource_rva)
        kinds = [kind for kind, _, _ in self.entries(0)]
        if not kinds or kinds[-1] != RT_MANIFEST:
            raise ValueError(f"the manifest's type is not the last of {kinds}")
        named, numbered = struct.unpack_from("<HH", self.data, base + 12)
        patched = bytearray(self.data)
        struct.pack_into("<I", patched, base + 16 + 8 * (named + numbered - 1), 0x7FFF)
        return bytes(patched)


def resources(path):
    with open(path, "rb") as file:
        return PeFile(file.read()).resources()


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit("usage: pe_resources.py FILE TYPE ID")
    path, kind, name = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    found = resources(path).get((kind, name))
    if not found:
        sys.exit(f"{path} has no resource of type {kind} and id {name}")
    sys.stdout.buffer.write(found[0])
