// A crash record as the report pipeline finds it at the next start: read back, checked for being whole,
// symbolicated against the images loaded here (a map that names none, and one that maps every recorded
// image onto this program) and converted into a session file.
//
// Properties: whatever the bytes, reading answers a line count of at most 22; a record that is not whole
// writes no session file; a whole one either writes a session file that unpacks as a session with one
// crash event, or refuses; nothing faults.

#include <map>

#include "crashreporting/BBXCrashFile.h"
#include "crashreporting/BBXSession.pb-c.h"
#include "fuzz/FuzzSupport.h"

namespace {

std::string fileBytes(const std::filesystem::path& path)
{
    std::string bytes;
    if (FILE* file = fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
        fclose(file);
    }
    return bytes;
}

void checkSessionFile(const std::filesystem::path& path)
{
    const std::string bytes = fileBytes(path);
    Blackbox__Session* session = blackbox__session__unpack(nullptr, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
    FUZZ_CHECK(session != nullptr, "a written session file unpacks");
    FUZZ_CHECK(session->n_events == 1 && session->crashed, "a session file holds one crash");
    blackbox__session__free_unpacked(session, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::resetState();
    const std::filesystem::path record = FuzzSupport::dataFolder() / "5f1e2d3c.bbxrecord";
    const std::filesystem::path session = FuzzSupport::dataFolder() / "5f1e2d3c.bbx";
    FuzzSupport::writeFile(record, FuzzSupport::text(data, size));
    FuzzSupport::writeFile(FuzzSupport::dataFolder() / "5f1e2d3c.bbxlog", "a log line\n");

    BBXCrashFile file(record);
    const Value* lines = file.crashData().count("file_lines") ? &file.crashData().at("file_lines") : nullptr;
    FUZZ_CHECK(lines && lines->longLongValue() >= 0 && lines->longLongValue() <= 22, "at most 22 lines are read");
    if (!file.isValid()) {
        FUZZ_CHECK(!file.writeBBXFileToPath(session), "a record that is not whole converts to nothing");
        FUZZ_CHECK(!std::filesystem::exists(session), "a record that is not whole writes no session file");
        return 0;
    }
    file.setProcessingExecutableUUID(std::string("00112233445566778899aabbccddeeff"));
    file.symbolicateWithUUIDMap({});
    std::map<std::string, uint64_t> here;
    for (const std::string& uuid : file.binaryImageUUIDs()) here[uuid] = reinterpret_cast<uint64_t>(&LLVMFuzzerTestOneInput);
    file.symbolicateWithUUIDMap(here);
    if (file.writeBBXFileToPath(session)) checkSessionFile(session);
    return 0;
}
