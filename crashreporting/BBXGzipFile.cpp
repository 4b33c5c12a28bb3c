#include "crashreporting/BBXGzipFile.h"

#include <zlib.h>

#include <array>

namespace {

constexpr size_t kChunkSize = 5120;
// 15 bits of window (32 KiB) plus 16: the gzip wrapper.
constexpr int kGzipWindowBits = 31;
constexpr int kMemoryLevel = 4;

// Runs deflate over the input the stream holds until the output buffer is no longer filled (all input
// taken) or, when finishing, until the stream has ended; writes what it produces.
bool deflateChunk(z_stream& stream, int flush, std::FILE* output)
{
    std::array<Bytef, kChunkSize> out{};
    for (;;) {
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        const int result = deflate(&stream, flush);
        if (result == Z_STREAM_ERROR) return false;
        const size_t produced = out.size() - stream.avail_out;
        if (produced > 0 && std::fwrite(out.data(), 1, produced, output) != produced) return false;
        if (flush == Z_FINISH) {
            if (result == Z_STREAM_END) return true;
            // Z_OK with room left, or Z_BUF_ERROR, means deflate cannot go on: the stream did not end.
            if (stream.avail_out != 0) return false;
        } else if (stream.avail_out != 0) {
            return stream.avail_in == 0;
        }
    }
}

}  // namespace

int BBXGzipFile(std::FILE* input, std::FILE* output)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK) return -1;
    std::array<Bytef, kChunkSize> in{};
    bool ok = true;
    for (bool finished = false; ok && !finished;) {
        const size_t read = std::fread(in.data(), 1, in.size(), input);
        if (std::ferror(input)) {
            ok = false;
            break;
        }
        finished = std::feof(input) != 0;
        stream.next_in = in.data();
        stream.avail_in = static_cast<uInt>(read);
        ok = deflateChunk(stream, finished ? Z_FINISH : Z_NO_FLUSH, output);
    }
    deflateEnd(&stream);
    if (ok && std::fflush(output) != 0) ok = false;
    return ok ? 0 : -1;
}

int BBXGzipFileAtPath(const std::filesystem::path& source, const std::filesystem::path& destination)
{
    std::FILE* input = std::fopen(source.c_str(), "rb");
    if (!input) return -1;
    std::FILE* output = std::fopen(destination.c_str(), "w+b");
    if (!output) {
        std::fclose(input);
        return -1;
    }
    int result = BBXGzipFile(input, output);
    std::fclose(input);
    if (std::fclose(output) != 0) result = -1;
    return result;
}
