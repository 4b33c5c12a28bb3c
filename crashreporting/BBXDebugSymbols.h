#pragma once
// BBXDebugSymbols: names the frames of a crash record's images from their debug files, as a debugger
// does (platform/kernel/DebugFile.h). The image's file at its recorded path gives its whole build id
// (the record keeps the first 16 bytes, its UUID, which must match: a file replaced since the crash is
// not taken) and the link address of its first byte; the debug file found by that build id names the
// function that holds an address, the program's local functions too, which dladdr cannot name.
//
// Kept for one symbolication: each image's files are read once, and its debug file stays mapped until
// this goes. One thread at a time; not in a signal handler (it allocates).

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/kernel/DebugFile.h"

class BBXDebugSymbols {
public:
    BBXDebugSymbols() = default;
    ~BBXDebugSymbols();
    BBXDebugSymbols(const BBXDebugSymbols&) = delete;
    BBXDebugSymbols& operator=(const BBXDebugSymbols&) = delete;

    struct Symbol {
        std::string name;
        // From the function's start to `address`.
        uint64_t offset = 0;
    };

    // The function holding `lookedUp` (an address of the crashed process) in the image recorded at
    // `path` with lower-cased UUID `uuid` and loaded at `base`, and `address`'s offset from its start.
    // Empty when the image has no debug file (or its file is gone or another), or no function there.
    std::optional<Symbol> symbolAt(const std::string& path, const std::string& uuid, uint64_t base, uint64_t lookedUp, uint64_t address);

private:
    struct Image {
        bool found = false;
        Kernel::DebugFile debug;
        uint64_t headerLinkAddress = 0;
    };
    Image& image(const std::string& path, const std::string& uuid);

    std::map<std::string, Image> images_;   // by UUID and path
};
