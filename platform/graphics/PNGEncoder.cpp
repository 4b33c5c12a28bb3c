#include "platform/graphics/PNGEncoder.h"

#include <zlib.h>

#include <array>
#include <cstring>
#include <fstream>
#include <memory>
#include <string_view>
#include <vector>

namespace {

constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

void putBigEndian(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

// One chunk: length, type, data and the CRC of type and data.
void putChunk(std::vector<uint8_t>& out, std::string_view type, const uint8_t* data, size_t size)
{
    putBigEndian(out, uint32_t(size));
    const size_t typeAt = out.size();
    out.insert(out.end(), type.begin(), type.end());
    if (size) out.insert(out.end(), data, data + size);
    const uLong crc = crc32(0, out.data() + typeAt, uInt(out.size() - typeAt));
    putBigEndian(out, uint32_t(crc));
}

// Deflates the rows, each as its filter type and its RGB bytes. Empty on failure. The fastest level
// stores each byte as its difference from the same channel of the pixel to the left (filter type 1,
// "sub") and looks only for runs: a run of one colour becomes a run of zeros, which is most of a
// chart or a screen, at a fraction of the time of a search for repeated strings.
std::vector<uint8_t> compressedRows(const uint8_t* rows, int width, int height, size_t stride, int level)
{
    const bool runs = level <= PNGEncoder::kFastest;
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, 15, 8, runs ? Z_RLE : Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // Room for the worst case, left uninitialised: only what deflate writes is touched.
    const uLong room = deflateBound(&z, uLong(height) * (uLong(width) * 3 + 1));
    const std::unique_ptr<uint8_t[]> buffer(new uint8_t[room]);
    z.next_out = buffer.get();
    z.avail_out = uInt(room);
    std::vector<uint8_t> row(size_t(width) * 3 + 1);
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        const uint8_t* pixel = rows + size_t(y) * stride;
        row[0] = runs ? 1 : 0;
        uint8_t* rgb = row.data() + 1;
        uint32_t left = 0;   // the pixel to the left, 0 before the first (sub filtering only)
        for (int x = 0; x < width; ++x, pixel += 4, rgb += 3) {
            uint32_t word;
            std::memcpy(&word, pixel, 4);
            rgb[0] = uint8_t((word >> 16) - (left >> 16));
            rgb[1] = uint8_t((word >> 8) - (left >> 8));
            rgb[2] = uint8_t(word - left);
            if (runs) left = word;
        }
        z.next_in = row.data();
        z.avail_in = uInt(row.size());
        ok = deflate(&z, y + 1 == height ? Z_FINISH : Z_NO_FLUSH) == (y + 1 == height ? Z_STREAM_END : Z_OK);
    }
    std::vector<uint8_t> out;
    if (ok) out.assign(buffer.get(), buffer.get() + z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace

namespace PNGEncoder {

bool writeRGB(const std::filesystem::path& path, const uint8_t* rows, int width, int height, size_t stride, int level)
{
    if (!rows || width <= 0 || height <= 0 || stride < size_t(width) * 4) return false;
    const std::vector<uint8_t> pixels = compressedRows(rows, width, height, stride, level);
    if (pixels.empty()) return false;

    std::vector<uint8_t> file(kSignature.begin(), kSignature.end());
    std::vector<uint8_t> header;
    putBigEndian(header, uint32_t(width));
    putBigEndian(header, uint32_t(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});   // 8 bits per channel, RGB, deflate, adaptive filtering, not interlaced
    putChunk(file, "IHDR", header.data(), header.size());
    putChunk(file, "IDAT", pixels.data(), pixels.size());
    putChunk(file, "IEND", nullptr, 0);

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    out.close();
    return bool(out);
}

}  // namespace PNGEncoder
