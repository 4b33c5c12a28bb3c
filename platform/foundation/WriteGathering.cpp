#include "platform/foundation/WriteGathering.h"

#include <utility>
#include <vector>

namespace {

struct Gathered {
    const void* file;
    std::function<void()> write;
};

// A step is one thread's: a gathering on another thread neither holds back nor ends this one's.
struct Gathering {
    int depth = 0;
    std::vector<Gathered> writes;
};

thread_local Gathering gathering;

}  // namespace

WriteGathering::WriteGathering() { ++gathering.depth; }

WriteGathering::~WriteGathering()
{
    if (--gathering.depth > 0) return;
    std::vector<Gathered> writes;
    writes.swap(gathering.writes);
    for (const Gathered& w : writes) w.write();
}

bool WriteGathering::gather(const void* file, std::function<void()> write)
{
    if (gathering.depth == 0) return false;
    for (Gathered& w : gathering.writes) {
        if (w.file == file) {
            w.write = std::move(write);
            return true;
        }
    }
    gathering.writes.push_back(Gathered{file, std::move(write)});
    return true;
}
