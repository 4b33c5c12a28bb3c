#pragma once
// A small call-frame table as a linker lays it out, for the tests and the fuzz target of the call-frame
// reader: a search table (.eh_frame_hdr) at the start, one CIE and one FDE after it, and room for a stack.
// The FDE describes a function at kFunction (outside the bytes: code is never read) whose program the
// caller gives; every field a test wants to spoil is a member. Header-only.

#include <cstdint>
#include <vector>

#include "platform/kernel/CallFrameInfo.h"

struct CallFrameTableBuilder {
    static constexpr uint64_t kBase = 0x10000;
    static constexpr uint64_t kFunction = kBase + 0x1000;
    static constexpr uint64_t kFunctionLength = 0x20;
    // Where the stack area lies (inside the bytes) and how large the bytes are.
    static constexpr uint64_t kStack = kBase + 0x800;
    static constexpr size_t kSize = 0x900;
    static constexpr uint64_t kCommonEntry = kBase + 0x40;

#if defined(__x86_64__)
    static constexpr uint8_t kReturnAddressRegister = 16;
#else
    static constexpr uint8_t kReturnAddressRegister = 30;
#endif

    // The search table's fields.
    uint8_t version = 1;
    uint8_t tableEncoding = 0x3b;
    uint32_t entryCount = 1;
    // The CIE's fields.
    std::vector<uint8_t> augmentation{'z', 'R'};
    // The CIE's program: CFA = sp + 8, the return address at CFA - 8 (data alignment -8).
    std::vector<uint8_t> commonProgram{0x0c, static_cast<uint8_t>(Kernel::kUnwindSP), 8, static_cast<uint8_t>(0x80 | kReturnAddressRegister), 1};
    std::vector<uint8_t> frameProgram;
    // 0: the FDE's real length.
    uint32_t frameLength = 0;
    // Added to the FDE's CIE pointer.
    int32_t commonPointerShift = 0;

    std::vector<uint8_t> bytes() const
    {
        std::vector<uint8_t> out(kSize, 0);
        auto put32 = [&](size_t at, uint32_t value) {
            for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
        };
        // The CIE.
        std::vector<uint8_t> cie{0, 0, 0, 0, 1};
        cie.insert(cie.end(), augmentation.begin(), augmentation.end());
        cie.insert(cie.end(), {0, 1, 0x78, kReturnAddressRegister, 1, 0x1b});   // code 1, data -8, 'R': pc-relative 4-byte
        cie.insert(cie.end(), commonProgram.begin(), commonProgram.end());
        while ((cie.size() + 4) % 8 != 0) cie.push_back(0);
        const size_t cieAt = kCommonEntry - kBase;
        put32(cieAt, static_cast<uint32_t>(cie.size()));
        std::copy(cie.begin(), cie.end(), out.begin() + static_cast<long>(cieAt) + 4);
        // The FDE.
        const size_t fdeAt = cieAt + 4 + cie.size();
        std::vector<uint8_t> fde(12, 0);
        fde.push_back(0);   // no augmentation data
        fde.insert(fde.end(), frameProgram.begin(), frameProgram.end());
        while ((fde.size() + 4) % 8 != 0) fde.push_back(0);
        put32(fdeAt, frameLength != 0 ? frameLength : static_cast<uint32_t>(fde.size()));
        std::copy(fde.begin(), fde.end(), out.begin() + static_cast<long>(fdeAt) + 4);
        put32(fdeAt + 4, static_cast<uint32_t>(fdeAt + 4 - cieAt + static_cast<uint32_t>(commonPointerShift)));
        put32(fdeAt + 8, static_cast<uint32_t>(kFunction - (kBase + fdeAt + 8)));
        put32(fdeAt + 12, kFunctionLength);
        // The search table: the frames' address (pc-relative), the count, one entry.
        out[0] = version, out[1] = 0x1b, out[2] = 0x03, out[3] = tableEncoding;
        put32(4, static_cast<uint32_t>(cieAt - 4));
        put32(8, entryCount);
        put32(12, static_cast<uint32_t>(kFunction - kBase));
        put32(16, static_cast<uint32_t>(fdeAt));
        return out;
    }
};
