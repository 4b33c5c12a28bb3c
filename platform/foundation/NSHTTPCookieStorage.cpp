/*
 * Keeps the cookie jar as a vector guarded by a mutex. Persistent cookies are read from a JSON
 * file at construction, and the whole file is rewritten whenever a change adds, replaces or
 * removes a persistent cookie. Cookies are identified by name, domain and path; expired ones are
 * filtered out on reading and dropped on loading. The process-wide jar is made lazily and dropped
 * by the Environment reset, so the next call builds a fresh one from disk.
 */
#include "platform/foundation/NSHTTPCookieStorage.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>

#include "platform/foundation/Environment.h"

namespace {

bool sameCookie(const NSHTTPCookie& a, const NSHTTPCookie& b)
{
    return a.name == b.name && a.domain == b.domain && a.path == b.path;
}

bool expired(const NSHTTPCookie& cookie, NSDate now)
{
    return cookie.expiresDate && *cookie.expiresDate <= now;
}

struct Shared {
    std::mutex mutex;
    std::shared_ptr<NSHTTPCookieStorage> storage;
};

Shared& shared()
{
    // Allocated once and never freed, so the pointer the reset callback captures stays valid for
    // the whole process.
    static Shared* s = [] {
        auto* made = new Shared;
        Environment::registerReset("NSHTTPCookieStorage", [made] {
            std::lock_guard lock(made->mutex);
            made->storage.reset();
        });
        return made;
    }();
    return *s;
}

}  // namespace

NSHTTPCookieStorage::NSHTTPCookieStorage(std::filesystem::path file) : file_(std::move(file))
{
    load();
}

std::shared_ptr<NSHTTPCookieStorage> NSHTTPCookieStorage::sharedHTTPCookieStorage()
{
    Shared& s = shared();
    std::lock_guard lock(s.mutex);
    if (!s.storage) s.storage = std::make_shared<NSHTTPCookieStorage>(Environment::libraryFolder() / "Cookies" / "Cookies.json");
    return s.storage;
}

std::vector<NSHTTPCookie> NSHTTPCookieStorage::cookies() const
{
    NSDate now = NSDate::date();
    std::lock_guard lock(mutex_);
    std::vector<NSHTTPCookie> out;
    for (const auto& cookie : cookies_) {
        if (!expired(cookie, now)) out.push_back(cookie);
    }
    return out;
}

std::vector<NSHTTPCookie> NSHTTPCookieStorage::cookiesForURL(const NSURL& url) const
{
    std::vector<NSHTTPCookie> out;
    // cookies() takes the lock and answers a copy, so matching and sorting run unlocked;
    // stable_sort keeps storing order among paths of equal length.
    for (auto& cookie : cookies()) {
        if (cookie.matchesURL(url)) out.push_back(std::move(cookie));
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.path.size() > b.path.size(); });
    return out;
}

void NSHTTPCookieStorage::setCookie(const NSHTTPCookie& cookie)
{
    NSDate now = NSDate::date();
    std::lock_guard lock(mutex_);
    auto it = std::find_if(cookies_.begin(), cookies_.end(), [&](const auto& c) { return sameCookie(c, cookie); });
    // An expired cookie only deletes; the file is rewritten only when the removed one was
    // persistent, since session cookies never reach it.
    if (expired(cookie, now)) {
        if (it == cookies_.end()) return;
        bool persistent = !it->isSessionOnly();
        cookies_.erase(it);
        if (persistent) save();
        return;
    }
    // Replacing a persistent cookie with a session one also rewrites the file, so the old entry
    // leaves the disk.
    bool persistent = !cookie.isSessionOnly() || (it != cookies_.end() && !it->isSessionOnly());
    if (it != cookies_.end()) {
        *it = cookie;
    } else {
        cookies_.push_back(cookie);
    }
    if (persistent) save();
}

void NSHTTPCookieStorage::deleteCookie(const NSHTTPCookie& cookie)
{
    std::lock_guard lock(mutex_);
    auto it = std::find_if(cookies_.begin(), cookies_.end(), [&](const auto& c) { return sameCookie(c, cookie); });
    if (it == cookies_.end()) return;
    bool persistent = !it->isSessionOnly();
    cookies_.erase(it);
    if (persistent) save();
}

void NSHTTPCookieStorage::load()
{
    if (file_.empty()) return;
    std::ifstream in(file_);
    if (!in) return;
    // parse without exceptions yields a discarded value on bad JSON, which is not an array, so the
    // jar starts empty; this runs in the constructor before the jar is shared.
    nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
    if (!json.is_array()) return;
    NSDate now = NSDate::date();
    for (const auto& item : json) {
        // Only persistent cookies are saved, so an entry without "expires" is treated as damaged.
        if (!item.is_object() || !item.contains("name") || !item.contains("expires")) continue;
        NSHTTPCookie cookie;
        try {
            cookie.name = item.value("name", "");
            cookie.value = item.value("value", "");
            cookie.domain = item.value("domain", "");
            cookie.path = item.value("path", "/");
            cookie.expiresDate = NSDate{item.value("expires", 0.0)};
            cookie.isSecure = item.value("secure", false);
            cookie.isHTTPOnly = item.value("httpOnly", false);
        } catch (const nlohmann::json::exception&) {
            continue;   // a field of the wrong kind: a damaged entry, left out like one without a name
        }
        if (!cookie.name.empty() && !cookie.domain.empty() && !expired(cookie, now)) cookies_.push_back(std::move(cookie));
    }
}

void NSHTTPCookieStorage::save() const
{
    // An empty path means a jar kept only in memory. The caller's lock on mutex_ also keeps two
    // saves from sharing the fixed ".tmp" name.
    if (file_.empty()) return;
    nlohmann::json json = nlohmann::json::array();
    for (const auto& cookie : cookies_) {
        if (cookie.isSessionOnly()) continue;
        json.push_back({{"name", cookie.name},
                        {"value", cookie.value},
                        {"domain", cookie.domain},
                        {"path", cookie.path},
                        {"expires", cookie.expiresDate->timeIntervalSinceReferenceDate()},
                        {"secure", cookie.isSecure},
                        {"httpOnly", cookie.isHTTPOnly}});
    }
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    // Written beside and renamed over, so a crash mid-write never leaves half a jar.
    std::filesystem::path temp = file_;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        // If the temporary cannot be written, the function returns and the previous file stays in
        // place.
        if (!out) return;
        out << json.dump(1);
        if (!out.flush()) return;
    }
    std::filesystem::rename(temp, file_, ec);
}
