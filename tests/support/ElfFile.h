#pragma once
// Reading what a program's file on disk says of itself, for tests that compare it with what a process
// finds in memory. Header-only.

#include <cstdint>
#include <cstring>
#include <elf.h>
#include <fstream>
#include <string>
#include <vector>

// The GNU build id the file carries in its note segments; empty when it has none or cannot be read.
inline std::vector<uint8_t> buildIdOfFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    auto readAt = [&](uint64_t offset, void* into, size_t length) {
        file.seekg(static_cast<std::streamoff>(offset));
        file.read(static_cast<char*>(into), static_cast<std::streamsize>(length));
        return static_cast<bool>(file);
    };
    Elf64_Ehdr header;
    if (!readAt(0, &header, sizeof header)) return {};
    for (size_t i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment;
        if (!readAt(header.e_phoff + i * sizeof segment, &segment, sizeof segment) || segment.p_type != PT_NOTE) continue;
        std::vector<uint8_t> notes(segment.p_filesz);
        if (!readAt(segment.p_offset, notes.data(), notes.size())) return {};
        for (uint64_t at = 0; at + sizeof(Elf64_Nhdr) <= notes.size();) {
            Elf64_Nhdr note;
            std::memcpy(&note, notes.data() + at, sizeof note);
            const uint64_t desc = at + sizeof note + ((note.n_namesz + 3) & ~3u);
            if (note.n_type == NT_GNU_BUILD_ID && desc + note.n_descsz <= notes.size())
                return std::vector<uint8_t>(notes.begin() + static_cast<long>(desc), notes.begin() + static_cast<long>(desc + note.n_descsz));
            at = desc + ((note.n_descsz + 3) & ~3u);
        }
    }
    return {};
}
