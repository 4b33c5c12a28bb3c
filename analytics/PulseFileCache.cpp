/*
 * Keeps one process-wide file cache and maps keys to archive files in the agent's folder. The
 * singleton's storage is made on first use and never freed, and that first use also registers
 * cleanup with the environment's reset. save, get and remove each derive their path through
 * createFilePath, so the same key and version flag always address the same file.
 */
#include "analytics/PulseFileCache.h"

#include <filesystem>
#include <mutex>

#include "analytics/PulseUtil.h"
#include "platform/foundation/Environment.h"

namespace {

struct FileCacheSingleton {
    std::mutex mutex;
    std::shared_ptr<PulseFileCache> instance;
};

FileCacheSingleton& fileCacheSingleton()
{
    static FileCacheSingleton* made = [] {
        auto* s = new FileCacheSingleton;
        Environment::registerReset("PulseFileCache", [] { PulseFileCache::cleanup(); });
        return s;
    }();
    return *made;
}

}  // namespace

std::shared_ptr<PulseFileCache> PulseFileCache::createInstanceWithApiKey(std::string_view apiKey, std::string_view agentVersion)
{
    FileCacheSingleton& s = fileCacheSingleton();
    std::lock_guard lock(s.mutex);
    // Later calls keep the first API key and version, even when they pass others.
    if (!s.instance) s.instance = std::make_shared<PulseFileCache>(std::string(apiKey), std::string(agentVersion));
    return s.instance;
}

std::shared_ptr<PulseFileCache> PulseFileCache::instance()
{
    FileCacheSingleton& s = fileCacheSingleton();
    std::lock_guard lock(s.mutex);
    return s.instance;
}

void PulseFileCache::cleanup()
{
    std::shared_ptr<PulseFileCache> dropped;
    FileCacheSingleton& s = fileCacheSingleton();
    std::lock_guard lock(s.mutex);
    // The cache is moved out under the lock but released after it, because dropped is declared
    // before the guard and is destroyed last.
    dropped = std::move(s.instance);
}

std::string PulseFileCache::createFilePath(std::string_view key, bool forCurentAgentVersion) const
{
    // For key x, API key k and version 140 this gives "<files>/pulseCache_x_k_140.archive";
    // without the version flag the name ends in "_.archive".
    return NSString::format("%@/pulseCache_%@_%@_%@.archive", PulseUtil::filePathDirectory(), key, apiKey_,
                            forCurentAgentVersion ? agentVersion_ : std::string());
}

std::string PulseFileCache::save(const std::shared_ptr<NSCoding>& object, std::string_view key, bool forCurentAgentVersion) const
{
    const std::string path = createFilePath(key, forCurentAgentVersion);
    if (!PulseUtil::archiveRootObjectToFile(object, path)) {
        PulseUtil::log(2, "PulseFileCache: object[%@] cannot be saved to disk", object ? object->classForCoder() : "nil");
        return {};
    }
    return path;
}

std::shared_ptr<NSCoding> PulseFileCache::get(std::string_view key, bool forCurentAgentVersion) const
{
    const std::string path = createFilePath(key, forCurentAgentVersion);
    if (!std::filesystem::exists(path)) return nullptr;
    return PulseUtil::safeUnarchiveObjectWithFile(path);
}

bool PulseFileCache::remove(std::string_view key, bool forCurentAgentVersion) const
{
    std::error_code ec;
    return std::filesystem::remove(createFilePath(key, forCurentAgentVersion), ec);
}
