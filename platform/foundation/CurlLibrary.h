#pragma once
// CurlLibrary: the functions of libcurl that URL loading calls, loaded the first time a request (or a
// cookie's date) needs them, so that a start that sends nothing maps neither libcurl nor the libraries
// it pulls in. Internal to platform/foundation. Any thread.

#include <curl/curl.h>

#include <memory>
#include <string>

#include "platform/foundation/SharedLibrary.h"

#define TRX_CURL_FUNCTIONS(F)                                                                                     \
    F(curl_global_init) F(curl_easy_init) F(curl_easy_cleanup) F(curl_easy_setopt) F(curl_easy_getinfo)          \
    F(curl_easy_perform) F(curl_slist_append) F(curl_slist_free_all) F(curl_multi_init) F(curl_multi_cleanup)    \
    F(curl_multi_add_handle) F(curl_multi_remove_handle) F(curl_multi_perform) F(curl_multi_poll)                 \
    F(curl_multi_wakeup) F(curl_multi_info_read) F(curl_getdate)

struct CurlLibrary {
    static constexpr const char* kFileName = "libcurl.so.4";

    TRX_SHARED_LIBRARY_MEMBERS(TRX_CURL_FUNCTIONS)

    // The process's table: libcurl loaded and its global set-up run on the first call. Null when the
    // library cannot be loaded; *error (may be null) then says why, the same each time.
    static const CurlLibrary* shared(std::string* error = nullptr);
    bool resolve(const SharedLibrary& library, std::string* error);
};
