#pragma once
// The symbol of a program counter, from an image's symbol table, its Objective-C metadata or both:
// whichever source has the nearer start at or below the pc wins, the Objective-C name on a tie. The
// report writer asks for every frame that lies in a loaded image. Async-signal-safe: the name is built
// in a fixed 256-byte buffer on the stack.

#include <cstdint>

#include "analytics/crashcapture/PulseCrashMachOImage.h"
#include "analytics/crashcapture/PulseCrashObjC.h"

// Bits of the symbolication strategy (as the reporter's configuration numbers them).
enum pulsecrash_symbol_strategy : uint32_t {
    PULSECRASH_SYMBOL_STRATEGY_NONE = 0,
    PULSECRASH_SYMBOL_STRATEGY_SYMBOL_TABLE = 1,
    PULSECRASH_SYMBOL_STRATEGY_OBJC = 2,
    PULSECRASH_SYMBOL_STRATEGY_ALL = 3,
};

// Receives the symbol once: its start address and its name (at most 255 characters), readable during
// the call.
using pulsecrash_find_symbol_cb = void (*)(uint64_t address, const char* name, void* context);

// 0 and one callback when a source found a symbol. Otherwise the symbol table's code (8 when the strategy
// leaves it out), or 6 when neither source collected anything. Objective-C methods are named
// "-[Class method]" or "+[Class method]".
[[nodiscard]] pulsecrash_async_error pulsecrash_find_symbol(const pulsecrash_macho_image* image, uint32_t strategy, pulsecrash_objc_cache* objc_cache,
                                                            uint64_t pc, pulsecrash_find_symbol_cb callback, void* context);
