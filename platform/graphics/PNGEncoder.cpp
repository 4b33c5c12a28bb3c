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

}  // namespace

namespace PNGEncoder {

// Deflates the rows, each as its filter type and its RGB bytes. The fastest level stores each byte as
// its difference from the same channel of the pixel to the left (filter type 1, "sub") and looks only
// for runs: a run of one colour becomes a run of zeros, which is most of a chart or a screen, at a
// fraction of the time of a search for repeated strings.
struct RowWriter::Stream {
    z_stream z{};
    bool ready = false;
    bool runs = false;
    int width = 0;
    int height = 0;
    int rowsLeft = 0;
    std::vector<uint8_t> row;
    std::vector<uint8_t> compressed;

    bool deflateSome(int flush)
    {
        uint8_t out[16384];
        int status;
        do {
            z.next_out = out;
            z.avail_out = sizeof out;
            status = deflate(&z, flush);
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) return false;
            compressed.insert(compressed.end(), out, out + (sizeof out - z.avail_out));
        } while (z.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
        return z.avail_in == 0;
    }
};

RowWriter::RowWriter(int width, int height, int level) : stream_(std::make_unique<Stream>())
{
    Stream& s = *stream_;
    if (width <= 0 || height <= 0) return;
    s.runs = level <= kFastest;
    s.width = width;
    s.height = height;
    s.rowsLeft = height;
    s.row.resize(size_t(width) * 3 + 1);
    s.ready = deflateInit2(&s.z, level, Z_DEFLATED, 15, 8, s.runs ? Z_RLE : Z_DEFAULT_STRATEGY) == Z_OK;
}

RowWriter::~RowWriter()
{
    if (stream_->ready) deflateEnd(&stream_->z);
}

bool RowWriter::add(const uint8_t* rows, int count, size_t stride)
{
    Stream& s = *stream_;
    if (!s.ready || !rows || count > s.rowsLeft || stride < size_t(s.width) * 4) return false;
    for (int y = 0; y < count; ++y) {
        const uint8_t* pixel = rows + size_t(y) * stride;
        s.row[0] = s.runs ? 1 : 0;
        uint8_t* rgb = s.row.data() + 1;
        uint32_t left = 0;   // the pixel to the left, 0 before the first (sub filtering only)
        for (int x = 0; x < s.width; ++x, pixel += 4, rgb += 3) {
            uint32_t word;
            std::memcpy(&word, pixel, 4);
            rgb[0] = uint8_t((word >> 16) - (left >> 16));
            rgb[1] = uint8_t((word >> 8) - (left >> 8));
            rgb[2] = uint8_t(word - left);
            if (s.runs) left = word;
        }
        s.z.next_in = s.row.data();
        s.z.avail_in = uInt(s.row.size());
        --s.rowsLeft;
        if (!s.deflateSome(s.rowsLeft == 0 ? Z_FINISH : Z_NO_FLUSH)) {
            s.ready = false;
            return false;
        }
    }
    return true;
}

bool RowWriter::finish(const std::filesystem::path& path)
{
    Stream& s = *stream_;
    if (!s.ready || s.rowsLeft != 0) return false;
    std::vector<uint8_t> file(kSignature.begin(), kSignature.end());
    std::vector<uint8_t> header;
    putBigEndian(header, uint32_t(s.width));
    putBigEndian(header, uint32_t(s.height));
    header.insert(header.end(), {8, 2, 0, 0, 0});   // 8 bits per channel, RGB, deflate, adaptive filtering, not interlaced
    putChunk(file, "IHDR", header.data(), header.size());
    putChunk(file, "IDAT", s.compressed.data(), s.compressed.size());
    putChunk(file, "IEND", nullptr, 0);

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    out.close();
    return bool(out);
}

bool writeRGB(const std::filesystem::path& path, const uint8_t* rows, int width, int height, size_t stride, int level)
{
    if (!rows || width <= 0 || height <= 0 || stride < size_t(width) * 4) return false;
    RowWriter writer(width, height, level);
    return writer.add(rows, height, stride) && writer.finish(path);
}

}  // namespace PNGEncoder
