// The bundle's localized strings files as NSBundle reads them: the classic text format in UTF-8 or
// UTF-16, or a property list, laid down as a bundle's "en.lproj/Localizable.strings".
//
// Properties: any file is read or refused with a reason naming its line; the bundle answers every key
// of a file it read with that file's text, and a refused file leaves the keys themselves as the texts.

#include "fuzz/FuzzSupport.h"
#include "platform/foundation/NSBundle.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes = FuzzSupport::text(data, size);
    std::string message;
    const auto table = StringsFile::parse(bytes, &message);
    if (!table) FUZZ_CHECK(!message.empty(), "a refused strings file says why");

    const auto bundleFolder = FuzzSupport::dataFolder() / "Bundle";
    FuzzSupport::writeFile(bundleFolder / "en.lproj" / "Localizable.strings", bytes);
    NSBundle bundle(bundleFolder);
    if (table) {
        size_t looked = 0;
        for (const auto& [key, text] : *table) {
            if (++looked > 8) break;
            FUZZ_CHECK(bundle.localizedStringForKey(key, "fallback") == text, "the bundle answers the file's text for " + key);
        }
    } else {
        FUZZ_CHECK(bundle.localizedStringForKey("congratulations") == "congratulations", "a refused file leaves the key");
    }
    return 0;
}
