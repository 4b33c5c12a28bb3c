/*
 * Maps the platform's encoding numbers to ICU converter names and decodes bytes with those
 * converters. kKnown is the single table behind both directions: encodingForIANACharsetName
 * resolves a charset name to one of its entries, and decode looks up an entry's converter to turn
 * bytes into UTF-8. Encodings outside the table give an empty result in both functions.
 */
#include "platform/foundation/NSStringEncoding.h"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

namespace {

struct Known {
    NSStringEncoding encoding;
    const char* converter;
};

constexpr Known kKnown[] = {
    {NSASCIIStringEncoding, "US-ASCII"},          {NSUTF8StringEncoding, "UTF-8"},
    {NSISOLatin1StringEncoding, "ISO-8859-1"},    {NSISOLatin2StringEncoding, "ISO-8859-2"},
    {NSUTF16StringEncoding, "UTF-16"},            {NSWindowsCP1251StringEncoding, "windows-1251"},
    {NSWindowsCP1252StringEncoding, "windows-1252"},
};

// Linear search of kKnown; null for any encoding number that has no entry, which decode turns into
// an empty result.
const char* converterName(NSStringEncoding encoding)
{
    for (const Known& known : kKnown) {
        if (known.encoding == encoding) return known.converter;
    }
    return nullptr;
}

}  // namespace

namespace NSStringEncodings {

// The name is first canonicalized under the IANA standard and, failing that, under MIME, so
// aliases and any letter case reach one canonical name.
std::optional<NSStringEncoding> encodingForIANACharsetName(std::string_view name)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::string text(name);
    const char* canonical = ucnv_getCanonicalName(text.c_str(), "IANA", &status);
    if (U_FAILURE(status) || !canonical) {
        status = U_ZERO_ERROR;
        canonical = ucnv_getCanonicalName(text.c_str(), "MIME", &status);
    }
    if (U_FAILURE(status) || !canonical) return std::nullopt;
    // Each entry is compared both by its own converter name and by that name's IANA canonical
    // form, since either may be the form the lookup produced.
    for (const Known& known : kKnown) {
        if (ucnv_compareNames(canonical, known.converter) == 0) return known.encoding;
        // Reset because the previous entry's lookup may have left a failure that would make this
        // call return at once.
        status = U_ZERO_ERROR;
        const char* knownCanonical = ucnv_getCanonicalName(known.converter, "IANA", &status);
        if (U_SUCCESS(status) && knownCanonical && ucnv_compareNames(canonical, knownCanonical) == 0) return known.encoding;
    }
    return std::nullopt;
}

std::optional<std::string> decode(std::string_view bytes, NSStringEncoding encoding)
{
    const char* name = converterName(encoding);
    if (!name) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // The converter is closed before the status check so it is released on every path after a
    // successful open.
    UConverter* converter = ucnv_open(name, &status);
    if (U_FAILURE(status)) return std::nullopt;
    // Bytes that do not belong to the encoding end the decoding instead of becoming replacements.
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    icu::UnicodeString text(bytes.data(), static_cast<int32_t>(bytes.size()), converter, status);
    ucnv_close(converter);
    if (U_FAILURE(status)) return std::nullopt;
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

}  // namespace NSStringEncodings
