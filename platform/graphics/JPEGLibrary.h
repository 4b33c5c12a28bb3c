#pragma once
// JPEGLibrary: the functions of libjpeg that decode and encode JPEG images, loaded the first time an image
// is read or written as JPEG, so that a program that never does (one drawing charts into PNG files) does
// not map libjpeg at its start. Any thread.

#include <cstdio>

#include <jpeglib.h>

#include <string>

#include "platform/foundation/SharedLibrary.h"

#define TRX_JPEG_FUNCTIONS(F)                                                                                     \
    F(jpeg_std_error)                                                                                             \
    F(jpeg_CreateDecompress) F(jpeg_mem_src) F(jpeg_read_header) F(jpeg_start_decompress) F(jpeg_read_scanlines) \
    F(jpeg_finish_decompress) F(jpeg_destroy_decompress)                                                          \
    F(jpeg_CreateCompress) F(jpeg_mem_dest) F(jpeg_set_defaults) F(jpeg_set_quality) F(jpeg_start_compress)      \
    F(jpeg_write_scanlines) F(jpeg_finish_compress) F(jpeg_destroy_compress)

struct JPEGLibrary {
    static constexpr const char* kFileName = "libjpeg.so.62";

    TRX_SHARED_LIBRARY_MEMBERS(TRX_JPEG_FUNCTIONS)

    // The process's table, loaded on the first call. Null when libjpeg cannot be loaded; *error (may be
    // null) then says why, the same each time.
    static const JPEGLibrary* shared(std::string* error = nullptr);
    bool resolve(const SharedLibrary& library, std::string* error);
};
