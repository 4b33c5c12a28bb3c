// compare-png IMAGE REFERENCE: compares a picture an end-to-end journey took with its reference under
// tests/data (TREVANOLIX_TEST_DATA), by the same tolerance and update rule as the test programs'
// references (tests/support/ReferenceImage.h). Status 0 when they match, 1 with the reason otherwise.

#include <cstdio>

#include "platform/graphics/CGImage.h"
#include "tests/support/ReferenceImage.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: compare-png IMAGE REFERENCE (relative to the test data folder)\n");
        return 2;
    }
    CGDataProviderRef provider = CGDataProviderCreateWithFilename(argv[1]);
    CGImageRef image = provider ? CGImageCreateWithPNGDataProvider(provider, nullptr, false, kCGRenderingIntentDefault) : nullptr;
    if (!image) {
        std::fprintf(stderr, "cannot read the picture %s\n", argv[1]);
        return 1;
    }
    const ::testing::AssertionResult result = matchesReferenceImage(image, argv[2]);
    if (!result) {
        std::fprintf(stderr, "%s\n", result.message());
        return 1;
    }
    return 0;
}
