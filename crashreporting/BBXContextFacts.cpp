#include "crashreporting/BBXContextFacts.h"

#include <mutex>

#include "platform/foundation/Environment.h"

namespace {

struct Source {
    std::mutex mutex;
    std::function<BBXContextFacts(uint32_t parts)> source;
};

Source& shared()
{
    static Source* made = [] {
        auto* s = new Source;
        Environment::registerReset("BBXContextFacts", [s] {
            std::lock_guard lock(s->mutex);
            s->source = nullptr;
        });
        return s;
    }();
    return *made;
}

}  // namespace

BBXContextFacts BBXContextFacts::current(uint32_t parts)
{
    std::function<BBXContextFacts(uint32_t parts)> source;
    {
        std::lock_guard lock(shared().mutex);
        source = shared().source;
    }
    return source ? source(parts) : BBXContextFacts{};
}

void BBXContextFacts::setSource(std::function<BBXContextFacts(uint32_t parts)> source)
{
    std::lock_guard lock(shared().mutex);
    shared().source = std::move(source);
}
