#pragma once
// PNGEncoder: writes pixels straight from memory (a render target) as a PNG file, converting one row
// at a time, so that a picture of the screen is neither copied nor converted as a whole first. The
// file is 8-bit RGB, lossless: the pixels read back are the ones given.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace PNGEncoder {

// zlib levels: the fastest, for pictures written while the program waits on them (a script's shots),
// and zlib's usual balance of size and time.
inline constexpr int kFastest = 1;
inline constexpr int kBalanced = 6;

// Writes `height` rows of `width` pixels, each a 32-bit word 0xXXRRGGBB in the machine's byte order
// (the top byte is ignored), rows `stride` bytes apart from `rows`, as an RGB PNG file at `path`
// compressed at zlib `level` (1...9). Replaces the file; false when it cannot be written (or the
// sizes are not positive).
[[nodiscard]] bool writeRGB(const std::filesystem::path& path, const uint8_t* rows, int width, int height,
                            size_t stride, int level = kFastest);

// The same file from rows handed over a few at a time (a picture rendered in bands), so that the whole
// picture is never in memory at once: `add` the `height` rows in order, then `finish`. False from either
// once the rows cannot be compressed or the file cannot be written.
class RowWriter {
public:
    RowWriter(int width, int height, int level = kFastest);
    ~RowWriter();
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    [[nodiscard]] bool add(const uint8_t* rows, int count, size_t stride);
    [[nodiscard]] bool finish(const std::filesystem::path& path);

private:
    struct Stream;
    std::unique_ptr<Stream> stream_;
};

}  // namespace PNGEncoder
