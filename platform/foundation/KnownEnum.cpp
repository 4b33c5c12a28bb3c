/*
 * Checks numbers read from an archive against a contiguous range of known cases:
 * decodeNumberInRangeForKey reads the 64-bit value under a key and hands it to
 * checkedArchiveNumber, which ends the decoding through failForUnknownCase for any number outside
 * first..last.
 */
#include "platform/foundation/KnownEnum.h"

#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSString.h"

void failForUnknownCase(NSCoder& coder, const std::string& name, int64_t number)
{
    coder.failWithError(NSError::errorWithDomain(
        NSCocoaErrorDomain, NSCoderReadCorruptError,
        {{NSLocalizedDescriptionKey, Value(NSString::format("%@ holds %lld, which names no known case", name, static_cast<long long>(number)))}}));
}

int64_t checkedArchiveNumber(NSCoder& coder, const std::string& name, int64_t number, int64_t first, int64_t last)
{
    // Both ends are inclusive: with first 0 and last 2, the number 2 passes and 3 fails.
    if (number < first || number > last) failForUnknownCase(coder, name, number);
    return number;
}

int64_t decodeNumberInRangeForKey(NSCoder& coder, const std::string& key, int64_t first, int64_t last)
{
    return checkedArchiveNumber(coder, key, coder.decodeInt64ForKey(key), first, last);
}
