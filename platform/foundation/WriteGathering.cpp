#include "platform/foundation/WriteGathering.h"

#include <mutex>
#include <utility>
#include <vector>

namespace {

struct Gathered {
    const void* file;
    std::function<void()> write;
};

struct Gathering {
    std::mutex mutex;
    int depth = 0;
    std::vector<Gathered> writes;
};

Gathering& gathering()
{
    static Gathering* g = new Gathering;
    return *g;
}

}  // namespace

WriteGathering::WriteGathering()
{
    Gathering& g = gathering();
    std::lock_guard lock(g.mutex);
    ++g.depth;
}

WriteGathering::~WriteGathering()
{
    std::vector<Gathered> writes;
    {
        Gathering& g = gathering();
        std::lock_guard lock(g.mutex);
        if (--g.depth > 0) return;
        writes.swap(g.writes);
    }
    for (const Gathered& w : writes) w.write();
}

bool WriteGathering::gather(const void* file, std::function<void()> write)
{
    Gathering& g = gathering();
    std::lock_guard lock(g.mutex);
    if (g.depth == 0) return false;
    for (Gathered& w : g.writes) {
        if (w.file == file) {
            w.write = std::move(write);
            return true;
        }
    }
    g.writes.push_back(Gathered{file, std::move(write)});
    return true;
}
