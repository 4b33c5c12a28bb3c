/*
 * A process-wide map keyed by (bundle folder name, nib name) holds the view builders: registerNib
 * writes it, and lookups go through find, which copies the builder out under the mutex.
 * loadNibNamed builds nothing itself; it hands the builder to the controller, which runs it when
 * its view loads.
 */
#include "platform/ui/UINib.h"

#include <map>
#include <mutex>
#include <utility>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSException.h"

namespace {

struct NibRegistry {
    std::mutex mutex;
    std::map<std::pair<std::string, std::string>, UIViewController::ViewBuilder> nibs;
};

NibRegistry& nibRegistry()
{
    // A function-local static, so it is built on first use and its construction is thread-safe.
    static NibRegistry r;
    return r;
}

std::string bundleName(const NSBundle* bundle)
{
    // A null bundle maps to the empty name, the key that main-bundle nibs are registered under.
    return bundle ? bundle->bundlePath().filename().string() : std::string();
}

UIViewController::ViewBuilder find(const std::string& nibName, const NSBundle* bundle)
{
    NibRegistry& r = nibRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.nibs.find({bundleName(bundle), nibName});
    return it == r.nibs.end() ? UIViewController::ViewBuilder() : it->second;
}

}  // namespace

void UINib::registerNib(const std::string& bundleName, const std::string& nibName, UIViewController::ViewBuilder builder)
{
    NibRegistry& r = nibRegistry();
    std::lock_guard lock(r.mutex);
    // A second registration under the same pair replaces the first.
    r.nibs[{bundleName, nibName}] = std::move(builder);
}

bool UINib::hasNibNamed(const std::string& nibName, const NSBundle* bundle)
{
    return static_cast<bool>(find(nibName, bundle));
}

void UINib::loadNibNamed(const std::string& nibName, const NSBundle* bundle, UIViewController& owner)
{
    auto builder = find(nibName, bundle);
    if (!builder)
        NSException::raise(NSInternalInconsistencyException, "Could not load NIB in bundle: '" +
                                                                 (bundle ? bundle->bundlePath().string() : std::string("main bundle")) +
                                                                 "' with name '" + nibName + "'");
    owner.setViewBuilder(std::move(builder));
}
