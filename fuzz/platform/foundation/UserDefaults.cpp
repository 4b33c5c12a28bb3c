// User defaults as they load their files: the input is the property-list file of the standard defaults
// and of the app-group suite that the watch application writes too.
//
// Properties: a file that holds a dictionary is read as it is; any other file is moved aside whole
// (renamed "<file>.corrupt") and the defaults start empty; either way the defaults can be written again
// at once, and what they wrote reads back in a new process with everything that was kept. The input as
// the standard defaults' last good copy, beside a damaged file: a dictionary comes back whole, anything
// else leaves the defaults empty.

#include <fstream>
#include <iterator>

#include "fuzz/FuzzSupport.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PropertyList.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kGroup = "group.TrevanolixWatch";

std::string contentsOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void checkLoad(NSUserDefaults& defaults, std::string_view input, const std::optional<Value>& expected)
{
    const fs::path file = defaults.filePath();
    const fs::path aside = file.string() + ".corrupt";
    const Value::Dictionary loaded = defaults.dictionaryRepresentation();
    if (expected && expected->isDictionary()) {
        FUZZ_CHECK(FuzzSupport::sameValue(Value(loaded), *expected), "a dictionary file is read as it is");
        FUZZ_CHECK(!fs::exists(aside), "a readable file stays where it is");
    } else {
        FUZZ_CHECK(loaded.empty(), "defaults over a damaged file start empty");
        FUZZ_CHECK(fs::exists(aside) && contentsOf(aside) == input, "a damaged file is kept aside whole");
    }

    defaults.setObject(Value("written"), "fuzz.written");
    FUZZ_CHECK(defaults.synchronize(), "defaults loaded from any file can be written again");
}

void checkReload(NSUserDefaults& defaults, const std::optional<Value>& expected)
{
    const Value::Dictionary reloaded = defaults.dictionaryRepresentation();
    FUZZ_CHECK(reloaded.count("fuzz.written") == 1, "what was written reads back");
    if (!expected || !expected->isDictionary()) return;
    for (const auto& [key, value] : *expected->asDictionary()) {
        if (key == "fuzz.written") continue;
        const auto it = reloaded.find(key);
        // Binary files keep dates to within a microsecond (see PropertyList.h).
        FUZZ_CHECK(it != reloaded.end() && FuzzSupport::sameValue(it->second, value, 1.5e-6),
                   "a kept key survives the write: " + key + " = " + value.description() + ", back as " +
                       (it != reloaded.end() ? it->second.description() : std::string("nothing")));
    }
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
    const std::string_view input = FuzzSupport::text(data, size);
    const std::optional<Value> expected = PropertyList::fromData(input);

    // Where the two files lie; written before anything reads them, as a previous process left them.
    const fs::path standardFile = NSUserDefaults::standardUserDefaults()->filePath();
    const fs::path groupFile = NSUserDefaults(kGroup).filePath();
    NSUserDefaults::resetStandardUserDefaults();
    FuzzSupport::writeFile(standardFile, input);
    FuzzSupport::writeFile(groupFile, input);

    checkLoad(*NSUserDefaults::standardUserDefaults(), input, expected);
    NSUserDefaults group(kGroup);
    checkLoad(group, input, expected);

    // A new process.
    NSUserDefaults::resetStandardUserDefaults();
    checkReload(*NSUserDefaults::standardUserDefaults(), expected);
    NSUserDefaults groupAgain(kGroup);
    checkReload(groupAgain, expected);

    // A new process finds the file damaged and the input as its last good copy.
    const fs::path copy = NSUserDefaults::standardUserDefaults()->lastGoodCopyPath();
    NSUserDefaults::resetStandardUserDefaults();
    FuzzSupport::writeFile(standardFile, "damaged");
    FuzzSupport::writeFile(copy, input);
    auto restored = NSUserDefaults::standardUserDefaults();
    const Value::Dictionary loaded = restored->dictionaryRepresentation();
    const std::optional<NSUserDefaults::Damage> damage = restored->takeDamage();
    FUZZ_CHECK(damage && damage->damagedFile != standardFile, "the damaged file is kept aside and told");
    if (expected && expected->isDictionary()) {
        FUZZ_CHECK(FuzzSupport::sameValue(Value(loaded), *expected), "a copy that reads comes back whole");
        FUZZ_CHECK(damage->restoredFrom == copy, "the copy is told as what came back");
    } else {
        FUZZ_CHECK(loaded.empty() && !damage->restoredFrom, "a copy that does not read leaves the defaults empty");
    }
    return 0;
}
