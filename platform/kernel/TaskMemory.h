#pragma once
// Task memory: reading the memory of a "task" without ever faulting, the way the crash engines read
// stacks, image headers and symbol tables while the process may be damaged.
//
// A task is one of two kinds:
//   - the own process: bytes are copied by the kernel (process_vm_readv on the own pid); where that call is
//     refused (a sandbox without it), each piece is written into a pipe and read back, which the kernel
//     also checks. An address that cannot be read gives a result, never a fault.
//   - a byte buffer placed at a chosen base address, for tests: addresses outside [base, base + size) read
//     as unmapped. The buffer must outlive every read through the task.
//
// Every read is async-signal-safe: system calls only, no allocation, no lock.

#include <cstddef>
#include <cstdint>

namespace Kernel {

enum class ReadResult {
    ok,
    // Part of the range lies in a mapped page that cannot be read (a guard page, PROT_NONE).
    protectionFailure,
    // Part of the range lies in no mapping at all, or the range wraps around the address space.
    invalidAddress,
    // The kernel refused for another reason (no pipe could be made, an unexpected error).
    failure,
};

class Task {
public:
    // The own process.
    static Task self() { return Task{}; }
    // `size` bytes at `bytes`, seen at addresses base ... base + size - 1.
    static Task buffer(uint64_t base, const void* bytes, size_t size) { return Task{base, bytes, size}; }

    bool isSelf() const { return bytes_ == nullptr; }
    // The buffer's base address and size (0 and 0 for the own process).
    uint64_t base() const { return base_; }
    size_t size() const { return size_; }

    // Copies `length` bytes from `address` into `destination`. Anything but ok leaves `destination`
    // partly written. Runs in a signal handler.
    [[nodiscard]] ReadResult read(uint64_t address, void* destination, size_t length) const;

    // How many bytes from `address` on, at most `length`, lie in readable pages: found page by page (the
    // own process asks the kernel for one byte of each page, 128 pages a call; a buffer answers
    // from its bounds). Memory found readable can then be read in place through localPointer(). Runs
    // in a signal handler.
    size_t readablePrefix(uint64_t address, size_t length) const;

    // Where `address` can be read in place: the address itself for the own process (read only what
    // readablePrefix() found readable), the matching byte of a buffer; null outside a buffer.
    const uint8_t* localPointer(uint64_t address) const;

    // [address, address + length) for reading in place, when all of it is readable (found as
    // readablePrefix() finds it); null when not, or for an empty or wrapping range. Runs in a signal
    // handler.
    const uint8_t* mapWhole(uint64_t address, uint64_t length) const;

    // For tests of the fallback: while set, reads of the own process go through a pipe as when the
    // kernel refuses the direct copy.
    static void setDirectCopyRefusedForTesting(bool refused);

private:
    Task() = default;
    Task(uint64_t base, const void* bytes, size_t size) : base_(base), bytes_(bytes), size_(size) {}

    uint64_t base_ = 0;
    const void* bytes_ = nullptr;
    size_t size_ = 0;
};

// The system's page size, as the kernel handed it to the program. Async-signal-safe.
size_t pageSize();

}  // namespace Kernel
