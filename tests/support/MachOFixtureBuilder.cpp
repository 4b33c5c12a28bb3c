/*
 * Builds a Mach-O image in memory, laid out as it would sit once loaded, for tests. The builder
 * collects sections with their bytes, pointers between sections, symbols and optional or raw load
 * commands. layOut turns these into offsets and sizes, and build writes the header, load commands,
 * section data, resolved pointers and the symbol and string tables in one buffer. Every multi-byte
 * field is written little-endian, or big-endian when swapped is set. The fixture returned knows
 * the slid address of its header, so tests can patch it by address afterwards.
 */
#include "tests/support/MachOFixtureBuilder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// Load command numbers: LC_SEGMENT, LC_SYMTAB, LC_DYSYMTAB, LC_SEGMENT_64 and LC_UUID.
constexpr uint32_t kSegment32 = 0x1, kSymtab = 0x2, kDysymtab = 0xb, kSegment64 = 0x19, kUUID = 0x1b;

// multiple must be nonzero; roundUp(37, 16) is 48, and a value already on a multiple is unchanged.
uint64_t roundUp(uint64_t value, uint64_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

// A name of exactly 16 characters fills the field with no terminator; shorter names rely on the
// buffer being zeroed.
void putName(std::vector<uint8_t>& bytes, size_t at, const std::string& name)
{
    if (name.size() > 16) throw std::invalid_argument("Mach-O names have at most 16 characters: " + name);
    std::copy(name.begin(), name.end(), bytes.begin() + static_cast<long>(at));
}

}  // namespace

struct MachOFixtureBuilder::Layout {
    std::vector<std::string> segments;
    std::map<std::string, uint64_t> segmentOffset;
    std::map<std::string, uint64_t> segmentSize;
    std::vector<uint64_t> sectionOffset;
    std::vector<uint32_t> commandSizes;
    uint64_t commandsSize = 0;
    uint64_t headerSize = 0;
    uint64_t symbolsOffset = 0;
    uint64_t stringsOffset = 0;
    std::string strings;
    std::vector<uint32_t> nameOffsets;
    uint64_t total = 0;
};

// The address is translated to an offset from the fixture's header address, so it must fall inside
// the image. The value is written in host order, byte-swapped when the fixture is swapped.
void MachOFixture::put32(uint64_t address, uint32_t value)
{
    if (swapped_) value = __builtin_bswap32(value);
    std::memcpy(bytes_.data() + (address - headerAddress_), &value, sizeof value);
}

void MachOFixture::put64(uint64_t address, uint64_t value)
{
    if (swapped_) value = __builtin_bswap64(value);
    std::memcpy(bytes_.data() + (address - headerAddress_), &value, sizeof value);
}

void MachOFixture::putBytes(uint64_t address, const std::string& bytes)
{
    std::memcpy(bytes_.data() + (address - headerAddress_), bytes.data(), bytes.size());
}

// 64-bit images are linked at 0x100000000 and 32-bit ones at 0x1000; build adds the slide to
// these.
MachOFixtureBuilder::MachOFixtureBuilder(bool is64, bool swapped, uint32_t cpuType, uint32_t cpuSubtype)
    : is64_(is64)
    , swapped_(swapped)
    , cpuType_(cpuType)
    , cpuSubtype_(cpuSubtype)
    , linkAddress_(is64 ? 0x100000000ull : 0x1000)
{
}

// Returns the section's index, which the append calls and symbols refer to. Segments take the
// order in which their first section is added.
int MachOFixtureBuilder::addSection(const std::string& segment, const std::string& section)
{
    sections_.push_back(Section{segment, section, {}});
    return static_cast<int>(sections_.size() - 1);
}

// Returns the offset in the section where the bytes begin, that is, the section's size before the
// call.
uint64_t MachOFixtureBuilder::append(int section, const std::string& bytes)
{
    std::vector<uint8_t>& data = sections_.at(section).data;
    const uint64_t offset = data.size();
    data.insert(data.end(), bytes.begin(), bytes.end());
    return offset;
}

uint64_t MachOFixtureBuilder::appendZeros(int section, size_t count)
{
    return append(section, std::string(count, '\0'));
}

uint64_t MachOFixtureBuilder::append32(int section, uint32_t value)
{
    const uint64_t offset = appendZeros(section, 4);
    put(sections_.at(section).data, offset, value, 4);
    return offset;
}

uint64_t MachOFixtureBuilder::append64(int section, uint64_t value)
{
    const uint64_t offset = appendZeros(section, 8);
    put(sections_.at(section).data, offset, value, 8);
    return offset;
}

uint64_t MachOFixtureBuilder::appendPointerValue(int section, uint64_t value)
{
    return is64_ ? append64(section, value) : append32(section, static_cast<uint32_t>(value));
}

// Reserves zeros of pointer width now; build fills them with the target's slid address plus
// targetOffset, once section offsets are known.
uint64_t MachOFixtureBuilder::appendPointer(int section, int target, uint64_t targetOffset)
{
    const uint64_t offset = appendZeros(section, pointerSize());
    fixups_.push_back(PointerFixup{section, offset, target, targetOffset});
    return offset;
}

void MachOFixtureBuilder::align(int section, size_t alignment)
{
    std::vector<uint8_t>& data = sections_.at(section).data;
    data.resize(roundUp(data.size(), alignment), 0);
}

void MachOFixtureBuilder::set32(int section, uint64_t offset, uint32_t value)
{
    put(sections_.at(section).data, offset, value, 4);
}

void MachOFixtureBuilder::addSymbol(const std::string& name, uint8_t type, uint16_t desc, int section, uint64_t offset)
{
    symbols_.push_back(Symbol{name, type, 0, desc, 0, section, offset, 0});
}

void MachOFixtureBuilder::addRawSymbol(const std::string& name, uint8_t type, uint8_t sect, uint16_t desc, uint64_t value, uint32_t stringOffset)
{
    symbols_.push_back(Symbol{name, type, sect, desc, value, -1, 0, stringOffset});
}

void MachOFixtureBuilder::setDynamicSymbolTable(uint32_t localIndex, uint32_t localCount, uint32_t externalIndex, uint32_t externalCount)
{
    hasDynamicSymbolTable_ = true;
    dynamicSymbolTable_ = {localIndex, localCount, externalIndex, externalCount};
}

void MachOFixtureBuilder::setUUID(const std::array<uint8_t, 16>& uuid)
{
    hasUUID_ = true;
    uuid_ = uuid;
}

// The buffer is at least 8 bytes for cmd and cmdsize, but cmdsize is written as given, so it may
// differ from the buffer's length.
std::vector<uint8_t> MachOFixtureBuilder::loadCommandBytes(uint32_t cmd, uint32_t cmdsize, size_t length) const
{
    std::vector<uint8_t> bytes(std::max<size_t>(length, 8), 0);
    put(bytes, 0, cmd, 4);
    put(bytes, 4, cmdsize, 4);
    return bytes;
}

// First commands are written before the segment commands and last ones after the UUID command.
void MachOFixtureBuilder::addRawLoadCommand(const std::vector<uint8_t>& bytes, bool first)
{
    (first ? firstCommands_ : lastCommands_).push_back(bytes);
}

// Byte i of the field takes bits 8*i (little-endian), or bits 8*(width-1-i) when swapped.
// 0x11223344 at width 4 gives 44 33 22 11, or 11 22 33 44 swapped. at() throws when the field runs
// past the buffer.
void MachOFixtureBuilder::put(std::vector<uint8_t>& bytes, size_t at, uint64_t value, size_t width) const
{
    for (size_t i = 0; i < width; ++i) {
        const size_t shift = swapped_ ? (width - 1 - i) : i;
        bytes.at(at + i) = static_cast<uint8_t>(value >> (8 * shift));
    }
}

// __TEXT always comes first, even with no sections, because it holds the header and load commands;
// __LINKEDIT comes last and exists only when there is a symbol table.
std::vector<std::string> MachOFixtureBuilder::segmentOrder() const
{
    std::vector<std::string> order{"__TEXT"};
    for (const Section& section : sections_) {
        if (std::find(order.begin(), order.end(), section.segment) == order.end()) order.push_back(section.segment);
    }
    if (!symbols_.empty() || symbolTableRequired_) order.push_back("__LINKEDIT");
    return order;
}

// commandSizes must list the commands in the order build writes them, which build relies on by
// walking it with an index.
MachOFixtureBuilder::Layout MachOFixtureBuilder::layOut() const
{
    const uint64_t page = Kernel::pageSize();
    Layout layout;
    layout.segments = segmentOrder();
    layout.headerSize = is64_ ? 32 : 28;
    for (const auto& command : firstCommands_) layout.commandSizes.push_back(static_cast<uint32_t>(command.size()));
    for (const std::string& segment : layout.segments) {
        const auto count = std::count_if(sections_.begin(), sections_.end(), [&](const Section& s) { return s.segment == segment; });
        // A 64-bit segment command is 72 bytes plus 80 per section, a 32-bit one 56 plus 68:
        // __TEXT with two sections in 64-bit is 72 + 160 = 232.
        layout.commandSizes.push_back(static_cast<uint32_t>((is64_ ? 72 : 56) + count * (is64_ ? 80 : 68)));
    }
    const bool hasSymbolTable = !symbols_.empty() || symbolTableRequired_;
    if (hasSymbolTable) layout.commandSizes.push_back(24);
    if (hasDynamicSymbolTable_) layout.commandSizes.push_back(80);
    if (hasUUID_) layout.commandSizes.push_back(24);
    for (const auto& command : lastCommands_) layout.commandSizes.push_back(static_cast<uint32_t>(command.size()));
    for (uint32_t size : layout.commandSizes) layout.commandsSize += size;

    // The string table starts with one NUL, so offset 0 is the empty name. A symbol with an
    // explicit string offset uses that offset, though its name is still appended.
    layout.strings.assign(1, '\0');
    for (const Symbol& symbol : symbols_) {
        layout.nameOffsets.push_back(symbol.stringOffset != 0 ? symbol.stringOffset : static_cast<uint32_t>(layout.strings.size()));
        layout.strings += symbol.name + '\0';
    }

    layout.sectionOffset.assign(sections_.size(), 0);
    uint64_t offset = 0;
    for (const std::string& segment : layout.segments) {
        layout.segmentOffset[segment] = offset;
        // In __TEXT the sections follow the header and load commands, rounded to 16: a 64-bit
        // header of 32 plus 232 bytes of commands puts the first section at 272.
        uint64_t inner = segment == "__TEXT" ? roundUp(layout.headerSize + layout.commandsSize, 16) : 0;
        for (size_t i = 0; i < sections_.size(); ++i) {
            if (sections_[i].segment != segment) continue;
            inner = roundUp(inner, 16);
            layout.sectionOffset[i] = offset + inner;
            inner += sections_[i].data.size();
        }
        // The symbol table (16-byte entries in 64-bit, 12 in 32-bit) starts the segment and the
        // strings follow it.
        if (segment == "__LINKEDIT") {
            layout.symbolsOffset = offset;
            inner = symbols_.size() * (is64_ ? 16 : 12);
            layout.stringsOffset = offset + inner;
            inner += layout.strings.size();
        }
        // Each segment is padded to whole pages and takes at least one page even when empty, so
        // segment offsets stay page-aligned.
        layout.segmentSize[segment] = roundUp(std::max<uint64_t>(inner, 1), page);
        offset += layout.segmentSize[segment];
    }
    layout.total = offset;
    return layout;
}

MachOFixture MachOFixtureBuilder::build(int64_t slide) const
{
    const Layout layout = layOut();
    MachOFixture fixture;
    // Only the header address carries the slide; the addresses inside load commands and symbol
    // values stay at the link address.
    fixture.headerAddress_ = linkAddress_ + static_cast<uint64_t>(slide);
    fixture.slide_ = slide;
    fixture.swapped_ = swapped_;
    std::vector<uint8_t>& bytes = fixture.bytes_;
    bytes.assign(layout.total, 0);
    const size_t word = is64_ ? 8 : 4;

    // Header.
    put(bytes, 0, is64_ ? 0xfeedfacf : 0xfeedface, 4);
    put(bytes, 4, cpuType_, 4);
    put(bytes, 8, cpuSubtype_, 4);
    // File type 2 is MH_EXECUTE; the flags field at 24 is left zero.
    put(bytes, 12, 2, 4);
    put(bytes, 16, layout.commandSizes.size(), 4);
    put(bytes, 20, layout.commandsSize, 4);

    // Load commands.
    uint64_t at = layout.headerSize;
    auto startCommand = [&](uint32_t cmd, size_t index) {
        fixture.loadCommandAddresses_.push_back(fixture.headerAddress_ + at);
        put(bytes, at, cmd, 4);
        put(bytes, at + 4, layout.commandSizes[index], 4);
    };
    size_t index = 0;
    // Raw commands are copied verbatim, their cmdsize being whatever their own bytes hold.
    for (const auto& command : firstCommands_) {
        fixture.loadCommandAddresses_.push_back(fixture.headerAddress_ + at);
        std::copy(command.begin(), command.end(), bytes.begin() + static_cast<long>(at));
        at += command.size();
        ++index;
    }
    uint32_t sectionNumber = 0;
    std::vector<uint32_t> sectionNumbers(sections_.size(), 0);
    for (const std::string& segment : layout.segments) {
        startCommand(is64_ ? kSegment64 : kSegment32, index);
        putName(bytes, at + 8, segment);
        // The file offset equals the offset in the image, since segments are laid out back to back
        // from the header.
        const uint64_t vmaddr = linkAddress_ + layout.segmentOffset.at(segment);
        const uint64_t vmsize = layout.segmentSize.at(segment);
        put(bytes, at + 24, vmaddr, word);
        put(bytes, at + 24 + word, vmsize, word);
        put(bytes, at + 24 + 2 * word, layout.segmentOffset.at(segment), word);
        put(bytes, at + 24 + 3 * word, vmsize, word);
        const size_t fields = at + 24 + 4 * word;
        // Maximum protection 7 (read, write, execute); initial protection 5 (read, execute) for
        // __TEXT and 3 (read, write) for the others.
        put(bytes, fields, 7, 4);
        put(bytes, fields + 4, segment == "__TEXT" ? 5 : 3, 4);
        uint64_t section = at + (is64_ ? 72 : 56);
        uint32_t count = 0;
        for (size_t i = 0; i < sections_.size(); ++i) {
            if (sections_[i].segment != segment) continue;
            // Section numbers are 1-based and count across segments in segment order, which is the
            // numbering symbols use for n_sect.
            sectionNumbers[i] = ++sectionNumber;
            putName(bytes, section, sections_[i].name);
            putName(bytes, section + 16, segment);
            put(bytes, section + 32, linkAddress_ + layout.sectionOffset[i], word);
            put(bytes, section + 32 + word, sections_[i].data.size(), word);
            put(bytes, section + 32 + 2 * word, layout.sectionOffset[i], 4);
            section += is64_ ? 80 : 68;
            ++count;
        }
        put(bytes, fields + 8, count, 4);
        at += layout.commandSizes[index++];
    }
    if (!symbols_.empty() || symbolTableRequired_) {
        startCommand(kSymtab, index);
        put(bytes, at + 8, layout.symbolsOffset, 4);
        put(bytes, at + 12, symbols_.size(), 4);
        put(bytes, at + 16, layout.stringsOffset, 4);
        put(bytes, at + 20, layout.strings.size(), 4);
        at += layout.commandSizes[index++];
    }
    if (hasDynamicSymbolTable_) {
        startCommand(kDysymtab, index);
        for (size_t i = 0; i < 4; ++i) put(bytes, at + 8 + 4 * i, dynamicSymbolTable_[i], 4);
        at += layout.commandSizes[index++];
    }
    if (hasUUID_) {
        startCommand(kUUID, index);
        std::copy(uuid_.begin(), uuid_.end(), bytes.begin() + static_cast<long>(at + 8));
        at += layout.commandSizes[index++];
    }
    for (const auto& command : lastCommands_) {
        fixture.loadCommandAddresses_.push_back(fixture.headerAddress_ + at);
        std::copy(command.begin(), command.end(), bytes.begin() + static_cast<long>(at));
        at += command.size();
    }

    // Section contents, then the pointers between them.
    for (size_t i = 0; i < sections_.size(); ++i) {
        std::copy(sections_[i].data.begin(), sections_[i].data.end(), bytes.begin() + static_cast<long>(layout.sectionOffset[i]));
        fixture.sectionAddresses_.push_back(fixture.headerAddress_ + layout.sectionOffset[i]);
    }
    // Each reserved pointer gets the slid address of its target section plus the target offset, in
    // the image's byte order.
    for (const PointerFixup& fixup : fixups_)
        put(bytes, layout.sectionOffset[fixup.section] + fixup.offset, fixture.headerAddress_ + layout.sectionOffset[fixup.target] + fixup.targetOffset, word);

    // Symbols and their names.
    for (size_t i = 0; i < symbols_.size(); ++i) {
        const Symbol& symbol = symbols_[i];
        const uint64_t entry = layout.symbolsOffset + i * (is64_ ? 16 : 12);
        put(bytes, entry, layout.nameOffsets[i], 4);
        bytes[entry + 4] = symbol.type;
        // A symbol tied to a section gets that section's number and its unslid address plus
        // offset; a raw symbol keeps its sect and value as given.
        bytes[entry + 5] = symbol.section >= 0 ? static_cast<uint8_t>(sectionNumbers[symbol.section]) : symbol.sect;
        put(bytes, entry + 6, symbol.desc, 2);
        const uint64_t value = symbol.section >= 0 ? linkAddress_ + layout.sectionOffset[symbol.section] + symbol.sectionOffset : symbol.value;
        put(bytes, entry + 8, value, word);
    }
    if (!symbols_.empty() || symbolTableRequired_)
        std::copy(layout.strings.begin(), layout.strings.end(), bytes.begin() + static_cast<long>(layout.stringsOffset));
    return fixture;
}

// Always big-endian, regardless of the swapped setting: a count of 2 gives CA FE BA BE 00 00 00
// 02.
std::vector<uint8_t> MachOFixtureBuilder::fatHeader(uint32_t count)
{
    // Big-endian, as fat files are: the magic, then the number of architectures.
    return {0xca, 0xfe, 0xba, 0xbe, static_cast<uint8_t>(count >> 24), static_cast<uint8_t>(count >> 16),
            static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)};
}
