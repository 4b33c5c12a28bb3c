#include "platform/kernel/TaskMemory.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

namespace Kernel {

namespace {

static_assert(std::atomic<bool>::is_always_lock_free);

// Set once the kernel refused the direct copy (or by tests): every later read uses the pipe.
std::atomic<bool> directCopyRefused{false};
std::atomic<bool> directCopyRefusedForTesting{false};

// Why the byte at `address` could not be read: a page that is mapped but unreadable, or no mapping.
// Runs in a signal handler.
ReadResult classifyFault(uint64_t address)
{
    const uint64_t page = address & ~static_cast<uint64_t>(pageSize() - 1);
    unsigned char residency = 0;
    if (mincore(reinterpret_cast<void*>(page), pageSize(), &residency) != 0 && errno == ENOMEM)
        return ReadResult::invalidAddress;
    return ReadResult::protectionFailure;
}

// Runs in a signal handler.
ReadResult readDirect(uint64_t address, void* destination, size_t length, bool* refused)
{
    size_t done = 0;
    while (done < length) {
        iovec local{static_cast<char*>(destination) + done, length - done};
        iovec remote{reinterpret_cast<void*>(address + done), length - done};
        const ssize_t n = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EFAULT) {
            *refused = true;
            return ReadResult::failure;
        }
        return classifyFault(address + done);
    }
    return ReadResult::ok;
}

// The kernel checks the source of a write(2) as it checks process_vm_readv: a bad address gives EFAULT.
// Pieces stay below the pipe's capacity so that a write never blocks. Runs in a signal handler.
ReadResult readThroughPipe(uint64_t address, void* destination, size_t length)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return ReadResult::failure;
    ReadResult result = ReadResult::ok;
    size_t done = 0;
    while (done < length && result == ReadResult::ok) {
        const size_t piece = length - done < pageSize() ? length - done : pageSize();
        // The system call itself: a checked write() of the C library would inspect the source first.
        const ssize_t written = syscall(SYS_write, fds[1], reinterpret_cast<const void*>(address + done), piece);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            result = errno == EFAULT ? classifyFault(address + done) : ReadResult::failure;
            break;
        }
        size_t drained = 0;
        while (drained < static_cast<size_t>(written)) {
            const ssize_t n = ::read(fds[0], static_cast<char*>(destination) + done + drained,
                                     static_cast<size_t>(written) - drained);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                result = ReadResult::failure;
                break;
            }
            drained += static_cast<size_t>(n);
        }
        done += drained;
    }
    close(fds[0]);
    close(fds[1]);
    return result;
}

// The number of readable pages from `page` on, at most `count`, each probed with a one-byte copy; the
// kernel stops a vectored copy at the first element it cannot read. Batches stay small: crash handlers run
// on an alternate stack of 64 KiB. Runs in a signal handler.
size_t readablePagesDirect(uint64_t page, size_t count, bool* refused)
{
    constexpr size_t kBatch = 128;
    size_t readable = 0;
    while (readable < count) {
        const size_t batch = count - readable < kBatch ? count - readable : kBatch;
        unsigned char sink[kBatch];
        iovec local{sink, batch};
        iovec remote[kBatch];
        for (size_t i = 0; i < batch; ++i) remote[i] = iovec{reinterpret_cast<void*>(page + (readable + i) * pageSize()), 1};
        const ssize_t n = process_vm_readv(getpid(), &local, 1, remote, batch, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EFAULT) {
            *refused = true;
            return 0;
        }
        if (n <= 0) break;
        readable += static_cast<size_t>(n);
        if (static_cast<size_t>(n) < batch) break;
    }
    return readable;
}

}  // namespace

// The C library keeps the page size the kernel handed over at start; reading it is safe anywhere.
size_t pageSize()
{
    return static_cast<size_t>(getpagesize());
}

// Runs in a signal handler.
ReadResult Task::read(uint64_t address, void* destination, size_t length) const
{
    if (length == 0) return ReadResult::ok;
    if (address + length < address) return ReadResult::invalidAddress;
    if (!isSelf()) {
        if (address < base_ || address - base_ > size_ || length > size_ - (address - base_))
            return ReadResult::invalidAddress;
        memcpy(destination, static_cast<const char*>(bytes_) + (address - base_), length);
        return ReadResult::ok;
    }
    if (!directCopyRefused.load() && !directCopyRefusedForTesting.load()) {
        bool refused = false;
        const ReadResult result = readDirect(address, destination, length, &refused);
        if (!refused) return result;
        directCopyRefused.store(true);
    }
    return readThroughPipe(address, destination, length);
}

// Runs in a signal handler.
size_t Task::readablePrefix(uint64_t address, size_t length) const
{
    if (length == 0) return 0;
    if (!isSelf()) {
        if (address < base_ || address - base_ >= size_) return 0;
        const size_t available = size_ - (address - base_);
        return length < available ? length : available;
    }
    if (address + length < address) length = static_cast<size_t>(UINT64_MAX - address) + 1;
    const uint64_t firstPage = address & ~static_cast<uint64_t>(pageSize() - 1);
    const size_t pages = static_cast<size_t>((address + length - 1 - firstPage) / pageSize()) + 1;
    size_t readable = 0;
    bool refused = directCopyRefused.load() || directCopyRefusedForTesting.load();
    if (!refused) {
        readable = readablePagesDirect(firstPage, pages, &refused);
        if (refused) directCopyRefused.store(true);
    }
    if (refused) {
        unsigned char byte;
        while (readable < pages && readThroughPipe(firstPage + readable * pageSize(), &byte, 1) == ReadResult::ok) ++readable;
    }
    if (readable == 0) return 0;
    const uint64_t end = firstPage + readable * pageSize();
    const uint64_t prefix = end - address;
    return prefix < length ? static_cast<size_t>(prefix) : length;
}

// Runs in a signal handler.
const uint8_t* Task::localPointer(uint64_t address) const
{
    if (isSelf()) return reinterpret_cast<const uint8_t*>(address);
    if (address < base_ || address - base_ > size_) return nullptr;
    return static_cast<const uint8_t*>(bytes_) + (address - base_);
}

// Runs in a signal handler.
const uint8_t* Task::mapWhole(uint64_t address, uint64_t length) const
{
    if (length == 0 || length > SIZE_MAX || address + length < address) return nullptr;
    if (readablePrefix(address, static_cast<size_t>(length)) != length) return nullptr;
    return localPointer(address);
}

void Task::setDirectCopyRefusedForTesting(bool refused)
{
    directCopyRefusedForTesting.store(refused);
}

}  // namespace Kernel
