/*
 * Names a crashed process's addresses from the image file at its recorded path and the debug file
 * found by that file's build id. Each image is opened once per UUID and path and kept in images_,
 * found or not, until the object goes. symbolAt turns the runtime address into a link address of
 * the file and asks the debug file for the function holding it.
 */
#include "crashreporting/BBXDebugSymbols.h"

#include "platform/foundation/Digest.h"

namespace {

// The image file's build id and header link address, when its UUID is `uuid`.
bool readImageFile(const std::string& path, const std::string& uuid, Kernel::ElfFileFacts* facts)
{
    Kernel::MappedFile file;
    if (!Kernel::mapFile(path.c_str(), &file)) return false;
    const auto address = reinterpret_cast<uintptr_t>(file.bytes);
    // A file counts only when it parses as an ELF file and gives a header link address; otherwise
    // the build id is never compared.
    bool matches = Kernel::readElfFile(Kernel::Task::self(), address, file.size, facts) == Kernel::ElfResult::ok && facts->hasHeaderLinkAddress;
    if (matches) {
        uint8_t first[16] = {};
        // The build id's first 16 bytes are hex-encoded and compared with the UUID; a shorter id
        // is padded with zeros, and an empty one never matches.
        for (size_t i = 0; i < facts->buildIdLength && i < sizeof first; ++i) first[i] = facts->buildId[i];
        matches = facts->buildIdLength > 0 && Digest::hexString(first, sizeof first) == uuid;
    }
    Kernel::unmapFile(&file);
    return matches;
}

// Callback for findFunctionInFile: stores the reported start address and name in the pair passed
// as context.
void keepName(uint64_t address, const char* name, void* context)
{
    auto* found = static_cast<std::pair<uint64_t, std::string>*>(context);
    *found = {address, name};
}

}  // namespace

BBXDebugSymbols::~BBXDebugSymbols()
{
    for (auto& [key, image] : images_) Kernel::closeDebugFile(&image.debug);
}

BBXDebugSymbols::Image& BBXDebugSymbols::image(const std::string& path, const std::string& uuid)
{
    const std::string key = uuid + " " + path;
    auto it = images_.find(key);
    if (it != images_.end()) return it->second;
    // The entry is inserted before the files are read, so an image that fails stays cached as not
    // found and is not read again.
    Image& entry = images_[key];
    Kernel::ElfFileFacts file;
    // Only an absolute path is tried; a relative or empty one leaves the entry not found.
    if (!path.empty() && path[0] == '/' && readImageFile(path, uuid, &file)) {
        entry.headerLinkAddress = file.headerLinkAddress;
        entry.found = Kernel::openDebugFile(path.c_str(), file.buildId, file.buildIdLength, &entry.debug) == Kernel::ElfResult::ok;
    }
    return entry;
}

std::optional<BBXDebugSymbols::Symbol> BBXDebugSymbols::symbolAt(const std::string& path, const std::string& uuid, uint64_t base,
                                                                 uint64_t lookedUp, uint64_t address)
{
    const Image& found = image(path, uuid);
    if (!found.found || lookedUp < base) return std::nullopt;
    std::pair<uint64_t, std::string> symbol;
    // For example, base 0x1000, lookedUp 0x1234 and a header link address of 0 give link address
    // 0x234.
    const uint64_t link = lookedUp - base + found.headerLinkAddress;
    if (Kernel::findFunctionInFile(Kernel::Task::self(), found.debug.facts, link, keepName, &symbol) != Kernel::ElfResult::ok) return std::nullopt;
    // The offset is taken from `address`, not `lookedUp`: with the numbers above, address 0x1238
    // and a function starting at 0x200 give 0x1238 - 0x1000 + 0 - 0x200 = 0x38.
    return Symbol{symbol.second, address - base + found.headerLinkAddress - symbol.first};
}
