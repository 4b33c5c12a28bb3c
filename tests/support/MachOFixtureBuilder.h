#pragma once
// Mach-O images laid out in memory, for the crash engines' image and symbol tests: a thin 32- or 64-bit
// image in either byte order, its segments and sections, a symbol table (with or without a dynamic
// symbol table), a UUID command and any raw load command a test wants (broken ones included). The image
// lies in a byte buffer as the loader leaves it in memory, at its link address plus a slide; a test reads
// it through a buffer task (platform/kernel/TaskMemory.h) whose base is the header's address.
//
// Layout: __TEXT first (the header, then the load commands, then its sections), then the other
// segments in the order they are first named, then __LINKEDIT (symbols, then strings) when there are
// symbols. Each segment starts on a page; file offsets equal offsets from the header.
//
// Sections grow as a test appends to them; appended pointers to other places of the image are written
// with the slide once the image is built.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/kernel/TaskMemory.h"

class MachOFixture {
public:
    uint64_t headerAddress() const { return headerAddress_; }
    int64_t slide() const { return slide_; }
    size_t size() const { return bytes_.size(); }
    // The buffer task over the image; the fixture must outlive it.
    Kernel::Task task() const { return Kernel::Task::buffer(headerAddress_, bytes_.data(), bytes_.size()); }

    // Where a section (by its id) starts in memory, plus `offset`.
    uint64_t sectionAddress(int section, uint64_t offset = 0) const { return sectionAddresses_.at(section) + offset; }
    // Where load command `index` starts in memory.
    uint64_t loadCommandAddress(size_t index) const { return loadCommandAddresses_.at(index); }

    // Rewrites the image after it was built, in its byte order.
    void put32(uint64_t address, uint32_t value);
    void put64(uint64_t address, uint64_t value);
    void putBytes(uint64_t address, const std::string& bytes);

private:
    friend class MachOFixtureBuilder;

    std::vector<uint8_t> bytes_;
    uint64_t headerAddress_ = 0;
    int64_t slide_ = 0;
    bool swapped_ = false;
    std::vector<uint64_t> sectionAddresses_;
    std::vector<uint64_t> loadCommandAddresses_;
};

class MachOFixtureBuilder {
public:
    // cpuType and cpuSubtype are the header's Mach numbers.
    MachOFixtureBuilder(bool is64, bool swapped, uint32_t cpuType, uint32_t cpuSubtype);

    bool is64() const { return is64_; }
    size_t pointerSize() const { return is64_ ? 8 : 4; }
    // The header's link address; default 0x100000000 (64-bit) or 0x1000 (32-bit).
    void setLinkAddress(uint64_t address) { linkAddress_ = address; }
    uint64_t linkAddress() const { return linkAddress_; }

    // A section of `segment` (made on first use); returns its id. Names are at most 16 characters.
    int addSection(const std::string& segment, const std::string& section);
    // Appends to a section and returns the offset of what was appended. Numbers take the image's byte
    // order; pointers take the image's width.
    uint64_t append(int section, const std::string& bytes);
    uint64_t appendZeros(int section, size_t count);
    uint64_t append32(int section, uint32_t value);
    uint64_t append64(int section, uint64_t value);
    uint64_t appendPointerValue(int section, uint64_t value);
    // A pointer to (target, targetOffset), written with the slide at build.
    uint64_t appendPointer(int section, int target, uint64_t targetOffset);
    // Aligns the section's end to `alignment` bytes.
    void align(int section, size_t alignment);
    // Overwrites 4 bytes already appended.
    void set32(int section, uint64_t offset, uint32_t value);
    size_t sectionSize(int section) const { return sections_.at(section).data.size(); }

    // A symbol whose value is the link address of (section, offset); n_sect is the section's number.
    void addSymbol(const std::string& name, uint8_t type, uint16_t desc, int section, uint64_t offset);
    // A symbol of any value; `stringOffset` (when not 0) replaces the name's offset in the string table.
    void addRawSymbol(const std::string& name, uint8_t type, uint8_t sect, uint16_t desc, uint64_t value, uint32_t stringOffset = 0);
    // Writes a symbol-table command even without symbols.
    void requireSymbolTable() { symbolTableRequired_ = true; }
    void setDynamicSymbolTable(uint32_t localIndex, uint32_t localCount, uint32_t externalIndex, uint32_t externalCount);
    void setUUID(const std::array<uint8_t, 16>& uuid);
    // The bytes of a load command of `length` bytes (zeros after its type and size), in the image's order.
    std::vector<uint8_t> loadCommandBytes(uint32_t cmd, uint32_t cmdsize, size_t length) const;
    // A load command of the given bytes, placed before all others or after them.
    void addRawLoadCommand(const std::vector<uint8_t>& bytes, bool first = false);

    // The image at its link address plus `slide` (a multiple of the page size).
    MachOFixture build(int64_t slide = 0) const;

    // The bytes of a fat file's header with `count` architectures: not an image that can lie in memory.
    static std::vector<uint8_t> fatHeader(uint32_t count);

private:
    struct Section {
        std::string segment;
        std::string name;
        std::vector<uint8_t> data;
    };
    struct PointerFixup {
        int section;
        uint64_t offset;
        int target;
        uint64_t targetOffset;
    };
    struct Symbol {
        std::string name;
        uint8_t type;
        uint8_t sect;
        uint16_t desc;
        uint64_t value;
        int section;
        uint64_t sectionOffset;
        uint32_t stringOffset;
    };
    struct Layout;

    void put(std::vector<uint8_t>& bytes, size_t at, uint64_t value, size_t width) const;
    std::vector<std::string> segmentOrder() const;
    Layout layOut() const;

    bool is64_;
    bool swapped_;
    uint32_t cpuType_;
    uint32_t cpuSubtype_;
    uint64_t linkAddress_;
    std::vector<Section> sections_;
    std::vector<PointerFixup> fixups_;
    std::vector<Symbol> symbols_;
    bool symbolTableRequired_ = false;
    bool hasDynamicSymbolTable_ = false;
    std::array<uint32_t, 4> dynamicSymbolTable_{};
    bool hasUUID_ = false;
    std::array<uint8_t, 16> uuid_{};
    std::vector<std::vector<uint8_t>> firstCommands_;
    std::vector<std::vector<uint8_t>> lastCommands_;
};
