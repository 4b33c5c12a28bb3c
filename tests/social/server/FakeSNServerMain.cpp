// The fake social-network API as a program, for end-to-end runs of the application:
//
//   fake_sn_server FOLDER [captcha|validation]
//
// It listens on 127.0.0.1 over TLS (the certificate is FOLDER/server-cert.pem), prints "127.0.0.1:<port>"
// on a line of its own, answers the API as the tests' fake does, answers the first wall.post with a
// captcha (its picture at /captcha.png; the default) or with a validation to pass on its login host,
// and records the calls. It ends when its standard input closes, or after 10 minutes, writing one line
// per call to FOLDER/calls.txt:
//   <method> accepted=<0|1> error=<api error> <key>=<value>... (values percent-free, as received, with
//   a line break written as "\n")

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <zlib.h>

#include "tests/support/FakeSNApiServer.h"
#include "tests/support/TestHTTPSServer.h"

namespace {

constexpr auto kLifetime = std::chrono::minutes(10);

void appendChunk(std::string& png, const char* type, const std::string& data)
{
    auto be32 = [&](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) png.push_back(char((v >> shift) & 0xff));
    };
    be32(uint32_t(data.size()));
    const std::string body = std::string(type, 4) + data;
    png += body;
    be32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// A 120 x 40 picture: a pale yellow field with dark stripes, as PNG.
std::string captchaPNG()
{
    const uint32_t width = 120, height = 40;
    std::string raw;
    for (uint32_t y = 0; y < height; ++y) {
        raw.push_back(0);   // no filter
        for (uint32_t x = 0; x < width; ++x) {
            const bool stripe = ((x + y) / 6) % 4 == 0;
            raw += stripe ? std::string("\x30\x30\x50", 3) : std::string("\xf0\xe8\x90", 3);
        }
    }
    uLongf size = compressBound(uLong(raw.size()));
    std::string compressed(size, '\0');
    compress(reinterpret_cast<Bytef*>(compressed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()));
    compressed.resize(size);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) header.push_back(char((v >> shift) & 0xff));
    header += std::string("\x08\x02\x00\x00\x00", 5);   // 8 bits, RGB
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", compressed);
    appendChunk(png, "IEND", "");
    return png;
}

void writeRecord(const FakeSNApiServer& api, const std::filesystem::path& file)
{
    std::ofstream out(file);
    for (const auto& call : api.calls()) {
        out << call.method << " accepted=" << (call.accepted ? 1 : 0) << " error=" << call.apiError;
        for (const auto& [key, value] : call.pairs) {
            std::string oneLine;
            for (char c : value) oneLine += c == '\n' ? std::string("\\n") : std::string(1, c);
            out << " " << key << "=" << oneLine;
        }
        out << "\n";
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    const std::string challenge = argc == 3 ? argv[2] : "captcha";
    if ((argc != 2 && argc != 3) || (challenge != "captcha" && challenge != "validation")) {
        std::cerr << "usage: fake_sn_server FOLDER [captcha|validation]\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    TestHTTPSServer server(folder);
    FakeSNApiServer api(server);
    const std::string png = captchaPNG();
    server.on("GET", "/captcha.png", [png](const TestHTTPSServer::Request&) {
        return TestHTTPSServer::Reply{200, png, "image/png"};
    });
    if (challenge == "captcha") api.failNext("wall.post", FakeSNApiServer::Failure{FakeSNApiServer::Failure::ApiError, 14, "Captcha needed"});
    else api.failNext("wall.post", FakeSNApiServer::Failure{FakeSNApiServer::Failure::ApiError, 17, "Validation required"});
    std::cout << server.hostAndPort() << std::endl;

    // Ends when the input closes (read on a thread of its own) or when its time is up.
    std::mutex mutex;
    std::condition_variable ended;
    bool inputClosed = false;
    std::thread reader([&] {
        std::string line;
        while (std::getline(std::cin, line)) {}
        std::lock_guard lock(mutex);
        inputClosed = true;
        ended.notify_all();
    });
    {
        std::unique_lock lock(mutex);
        ended.wait_for(lock, kLifetime, [&] { return inputClosed; });
    }
    writeRecord(api, folder / "calls.txt");
    reader.detach();
    std::_Exit(0);
}
