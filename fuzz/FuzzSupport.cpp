/*
 * Sets up and resets the process state that fuzz targets run in, and gives them small helpers for
 * laying out inputs and checking results. setUp makes a private data folder and registers its
 * removal at exit. It also fixes the locale, time zone, logging, environment folders and clock.
 * resetState and newProcess return the process to a starting point between inputs. The remaining
 * functions split inputs, pack and unpack address-prefixed byte images, write seed files, compare
 * values and abort on a failed check.
 */
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSLog.h"

namespace fs = std::filesystem;

namespace {

// A function-local static, so the path exists before first use and is shared by setUp, dataFolder,
// resetState and the exit handler.
fs::path& folder()
{
    static fs::path path;
    return path;
}

// At exit the shared instances are gone already (their statics end before this handler runs); only the
// folder is left to remove.
void removeFolder()
{
    std::error_code ec;
    // Errors go into ec and are ignored, so the removal never throws during exit.
    if (!folder().empty()) fs::remove_all(folder(), ec);
}

fs::path scratchParent()
{
    std::error_code ec;
    // The folder must exist and be writable; otherwise the system temporary folder is used.
    if (fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
    return fs::temp_directory_path();
}

}  // namespace

namespace FuzzSupport {

void setUp()
{
    std::string pattern = (scratchParent() / "trx-fuzz-XXXXXX").string();
    // mkdtemp replaces the trailing X's in place with a unique suffix. That is why the pattern is
    // a modifiable string and is stored only after the call.
    if (!mkdtemp(pattern.data())) fail("cannot make a data folder in " + pattern);
    folder() = pattern;
    std::atexit(removeFolder);

    // These variables take precedence over LANG, so they are removed before LANG is set.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) unsetenv(name);
    setenv("LANG", "en_US.UTF-8", 1);
    setenv("TZ", "Europe/Berlin", 1);
    const char* log = std::getenv("TRX_FUZZ_LOG");
    // Any value other than exactly "1" sends log lines to a sink that drops them.
    if (!log || std::string_view(log) != "1") NSLogSetSink([](const std::string&) {});

    Environment::resetAll();
    Environment::setDataFolder(folder());
    Environment::setBundleFolder(TRX_FUZZ_BUNDLE_DIR);
    // Monday 2014-03-03 10:00 in Berlin, as the tests start.
    Clock::setManual(NSDate{415530000.0});
}

const fs::path& dataFolder()
{
    return folder();
}

void resetState()
{
    Environment::resetAll();
    std::error_code ec;
    // Only the folder's entries are removed, so the folder itself stays valid for dataFolder.
    for (const auto& entry : fs::directory_iterator(folder(), ec)) fs::remove_all(entry.path(), ec);
    // Sets the clock back to setUp's time, since an input may have moved it.
    Clock::setManual(NSDate{415530000.0});
}

void newProcess()
{
    // Unlike resetState, this leaves the data folder's files and the clock as they are.
    Environment::resetAll();
}

void writeFile(const fs::path& file, std::string_view contents)
{
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    // trunc replaces any existing contents, and binary writes the bytes unchanged.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), std::streamsize(contents.size()));
    out.close();
    // Checked after close so that a failure while flushing also counts.
    if (!out) fail("cannot write " + file.string());
}

std::pair<std::string_view, std::string_view> split(std::string_view input, std::string_view separator)
{
    const size_t at = input.find(separator);
    // Splitting "a=b=c" at "=" gives "a" and "b=c".
    if (at == std::string_view::npos) return {input, {}};
    return {input.substr(0, at), input.substr(at + separator.size())};
}

std::optional<PlacedBytes> placed(const uint8_t* data, size_t size)
{
    // Eight bytes or fewer would be an address with nothing placed after it.
    if (size <= 8) return std::nullopt;
    PlacedBytes placed;
    // Bytes are read from index 7 down to 0, so byte 0 ends lowest: 01 followed by seven zero
    // bytes gives address 1.
    for (int i = 7; i >= 0; --i) placed.address = (placed.address << 8) | data[i];
    placed.memory.assign(data + 8, data + size);
    return placed;
}

std::string placedInput(uint64_t address, const void* bytes, size_t size)
{
    std::string input;
    // The lowest byte is written first, mirroring placed, so placed(placedInput(a, ...)) gives
    // back a.
    for (int i = 0; i < 8; ++i) input.push_back(char((address >> (8 * i)) & 0xff));
    input.append(static_cast<const char*>(bytes), size);
    return input;
}

std::optional<fs::path> seedFolder()
{
    const char* folder = std::getenv("TRX_FUZZ_WRITE_SEEDS");
    // An empty value counts as unset.
    if (!folder || !*folder) return std::nullopt;
    return fs::path(folder);
}

void writeSeeds(const fs::path& folder, const std::vector<std::pair<std::string, std::string>>& seeds)
{
    for (const auto& [name, contents] : seeds) writeFile(folder / name, contents);
    std::printf("wrote %zu seeds to %s\n", seeds.size(), folder.c_str());
    // Exits with success, so a seed-writing run ends before any fuzzing.
    std::exit(0);
}

bool sameValue(const Value& a, const Value& b, double dateTolerance)
{
    // Because the types match past this point, the later b.asDate, b.asArray and b.asDictionary
    // calls find values of a's kind.
    if (a.type() != b.type()) return false;
    if (const NSDate* date = a.asDate()) {
        return std::abs(date->timeIntervalSinceReferenceDate() - b.asDate()->timeIntervalSinceReferenceDate()) <= dateTolerance;
    }
    if (a.isReal()) {
        const double x = a.doubleValue();
        const double y = b.doubleValue();
        // NaN never equals itself under ==, so two NaNs are accepted explicitly.
        return x == y || (std::isnan(x) && std::isnan(y));
    }
    if (const auto* array = a.asArray()) {
        const auto& other = *b.asArray();
        return array->size() == other.size() &&
               std::equal(array->begin(), array->end(), other.begin(),
                          [&](const Value& x, const Value& y) { return sameValue(x, y, dateTolerance); });
    }
    if (const auto* dict = a.asDictionary()) {
        const auto& other = *b.asDictionary();
        // Entries are paired in iteration order; keys are compared with == and values recursively.
        return dict->size() == other.size() &&
               std::equal(dict->begin(), dict->end(), other.begin(),
                          [&](const auto& x, const auto& y) { return x.first == y.first && sameValue(x.second, y.second, dateTolerance); });
    }
    // All other types use the Value's own equality.
    return a == b;
}

void fail(const std::string& message)
{
    std::fprintf(stderr, "FUZZ CHECK FAILED: %s\n", message.c_str());
    std::fflush(stderr);
    // Aborting rather than exiting makes libFuzzer treat this as a crash and save the input.
    std::abort();
}

}  // namespace FuzzSupport
