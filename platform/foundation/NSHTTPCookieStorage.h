#pragma once
// NSHTTPCookieStorage: the cookie jar of URL loading. The shared jar keeps its persistent cookies in
// <data>/Library/Cookies/Cookies.json and its session cookies in memory; a jar made with an empty path
// lives in memory only. Thread-safe: transfers store cookies from the session's worker thread.

#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/foundation/NSHTTPCookie.h"
#include "platform/foundation/NSURL.h"

class NSHTTPCookieStorage {
public:
    explicit NSHTTPCookieStorage(std::filesystem::path file = {});
    NSHTTPCookieStorage(const NSHTTPCookieStorage&) = delete;
    NSHTTPCookieStorage& operator=(const NSHTTPCookieStorage&) = delete;

    // The process's jar, read from the data folder on first use; a fresh one after Environment::resetAll().
    static std::shared_ptr<NSHTTPCookieStorage> sharedHTTPCookieStorage();

    // Every unexpired cookie, in the order they were first stored.
    std::vector<NSHTTPCookie> cookies() const;
    // The unexpired cookies a request to `url` carries, longer paths first.
    std::vector<NSHTTPCookie> cookiesForURL(const NSURL& url) const;
    // Stores the cookie, replacing one of the same name, domain and path; an expired cookie only removes
    // that one.
    void setCookie(const NSHTTPCookie& cookie);
    // Removes the cookie of the same name, domain and path.
    void deleteCookie(const NSHTTPCookie& cookie);

private:
    void load();
    void save() const;   // caller holds mutex_

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    std::vector<NSHTTPCookie> cookies_;
};
