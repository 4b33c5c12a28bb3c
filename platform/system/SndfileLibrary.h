#pragma once
// SndfileLibrary: the functions of libsndfile that decode system sounds, loaded the first time a sound
// is made, so that a start that makes none maps neither libsndfile nor the codec libraries it pulls
// in. Any thread.

#include <sndfile.h>

#include <memory>
#include <string>

#include "platform/foundation/SharedLibrary.h"

#define TRX_SNDFILE_FUNCTIONS(F) F(sf_open) F(sf_readf_float) F(sf_close)

struct SndfileLibrary {
    static constexpr const char* kFileName = "libsndfile.so.1";

    TRX_SHARED_LIBRARY_MEMBERS(TRX_SNDFILE_FUNCTIONS)

    // The process's table, loaded on the first call. Null when libsndfile cannot be loaded; *error (may
    // be null) then says why, the same each time.
    static const SndfileLibrary* shared(std::string* error = nullptr);
    bool resolve(const SharedLibrary& library, std::string* error);
};
