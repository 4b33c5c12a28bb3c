#pragma once
// Helpers of the event-log tests: whole files, gzip streams inflated with zlib, and log lines parsed back.

#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes of a whole gzip stream; empty when it is no complete stream.
inline std::optional<std::string> gunzip(const std::string& compressed)
{
    z_stream stream{};
    if (inflateInit2(&stream, 31) != Z_OK) return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    std::string out;
    char buffer[16384];
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
    }
    inflateEnd(&stream);
    if (result != Z_STREAM_END || stream.avail_in != 0) return std::nullopt;
    return out;
}

// One line of a log file.
struct EventLine {
    uint64_t timestamp = 0;
    std::string key;
    std::optional<std::string> payload;
};

// The lines of a log file's bytes; empty when they do not parse whole.
inline std::optional<std::vector<EventLine>> parseEventLines(const std::string& bytes)
{
    std::vector<EventLine> lines;
    size_t at = 0;
    while (at < bytes.size()) {
        EventLine line;
        const size_t tab = bytes.find('\t', at);
        if (tab == std::string::npos) return std::nullopt;
        line.timestamp = std::stoull(bytes.substr(at, tab - at));
        const size_t end = bytes.find_first_of("\t\n", tab + 1);
        if (end == std::string::npos) return std::nullopt;
        line.key = bytes.substr(tab + 1, end - tab - 1);
        at = end + 1;
        if (bytes[end] == '\t') {
            const size_t lengthEnd = bytes.find('\t', at);
            if (lengthEnd == std::string::npos) return std::nullopt;
            const size_t length = std::stoul(bytes.substr(at, lengthEnd - at));
            if (lengthEnd + 1 + length >= bytes.size() || bytes[lengthEnd + 1 + length] != '\n') return std::nullopt;
            line.payload = bytes.substr(lengthEnd + 1, length);
            at = lengthEnd + 1 + length + 1;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// The keys of the lines of a log file; empty for a missing or malformed file.
inline std::vector<std::string> eventKeys(const std::filesystem::path& file)
{
    std::vector<std::string> keys;
    if (auto lines = parseEventLines(readBytes(file))) {
        for (const EventLine& line : *lines) keys.push_back(line.key);
    }
    return keys;
}
