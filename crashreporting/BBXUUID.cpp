/*
 * Builds the 16-byte session identifier from the clock, a shared counter, the process identifier
 * and caller bytes, and prints it as hex groups. A lazily made state guards the counter with a
 * mutex and hooks into the environment reset. Generation reads the time and the counter under that
 * lock, then packs the fields big-endian outside it.
 */
#include "crashreporting/BBXUUID.h"

#include <unistd.h>

#include <cmath>
#include <mutex>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSString.h"

namespace {

constexpr size_t kSegmentBytes = 6;
constexpr uint32_t kLastSecond = 0xFFFFFFFF;

struct ClassState {
    std::mutex mutex;
    uint32_t sequence = 0;
};

ClassState& classState()
{
    // Allocated once and never freed, so the pointer the reset hook captures stays valid for the
    // whole process.
    static ClassState* made = [] {
        auto* s = new ClassState;
        Environment::registerReset("BBXUUID", [s] {
            std::lock_guard lock(s->mutex);
            s->sequence = 0;
        });
        return s;
    }();
    return *made;
}

void putBigEndian(uint8_t* out, uint64_t value, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i) out[i] = uint8_t(value >> (8 * (bytes - 1 - i)));
}

uint64_t bigEndian(const uint8_t* in, size_t bytes)
{
    uint64_t value = 0;
    for (size_t i = 0; i < bytes; ++i) value = (value << 8) | in[i];
    return value;
}

}  // namespace

std::shared_ptr<BBXUUID> BBXUUID::generateWithSegmentData(std::string_view segmentData)
{
    // Checked before the lock is taken, so short input uses up no sequence number.
    if (segmentData.size() < kSegmentBytes) return nullptr;
    ClassState& state = classState();
    double since1970 = 0;
    uint16_t sequence = 0;
    {
        std::lock_guard lock(state.mutex);
        since1970 = Clock::now().timeIntervalSince1970();
        // The first four bytes hold the whole seconds: after 1970, up to 2106-02-07 06:28:15 UTC.
        if (!(since1970 > 0 && since1970 < double(kLastSecond) + 1)) return nullptr;
        // Truncated to 16 bits, so the 65536th identifier since the last reset gets 0.
        sequence = uint16_t(++state.sequence);
    }
    auto made = std::make_shared<BBXUUID>();
    const double seconds = std::floor(since1970);
    putBigEndian(&made->data_[0], uint32_t(seconds), 4);
    // The fraction times 1000, truncated: 1700000000.2509 gives 1700000000 seconds and 250
    // milliseconds, always 0 to 999.
    putBigEndian(&made->data_[4], uint16_t((since1970 - seconds) * 1000.0), 2);
    putBigEndian(&made->data_[6], sequence, 2);
    putBigEndian(&made->data_[8], uint16_t(getpid()), 2);
    for (size_t i = 0; i < kSegmentBytes; ++i) made->data_[10 + i] = uint8_t(segmentData[i]);
    return made;
}

std::string BBXUUID::stringValue() const
{
    return NSString::format("%08X%04X-%04X-%04X-%08X%04X", bigEndian(&data_[0], 4), bigEndian(&data_[4], 2),
                            bigEndian(&data_[6], 2), bigEndian(&data_[8], 2), bigEndian(&data_[10], 4),
                            bigEndian(&data_[14], 2));
}
