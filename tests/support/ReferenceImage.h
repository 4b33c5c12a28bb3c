#pragma once
// Comparing drawn images with reference PNG files kept under tests/data/ (TREVANOLIX_TEST_DATA).
// Header-only so that only test programs that draw (and link platform_graphics) pay for it.
//
// Anti-aliasing differs slightly between cairo builds, so a pixel counts as different only when a
// channel differs by more than `tolerance` (0-255, straight colour; fully transparent pixels compare
// by alpha alone), and an image matches while at most `maxDifferentFraction` of its pixels differ.
//
// To (re)make references on purpose, run the tests with TREVANOLIX_UPDATE_REFERENCES=1: each
// compared image is written as its reference and the comparison passes. Look at the files before
// committing them. A failing comparison writes the drawn image beside the temporary folder as
// "<name>.actual.png" and names it in the failure message.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/graphics/CGImage.h"

inline std::filesystem::path referenceImagePath(const std::string& relative)
{
    const char* root = std::getenv("TREVANOLIX_TEST_DATA");
    return std::filesystem::path(root ? root : "tests/data") / relative;
}

inline ::testing::AssertionResult matchesReferenceImage(const CGImageRef& image, const std::string& relative,
                                                        int tolerance = 10, double maxDifferentFraction = 0.003)
{
    namespace fs = std::filesystem;
    if (!image) return ::testing::AssertionFailure() << "no image to compare with " << relative;
    const fs::path path = referenceImagePath(relative);
    if (const char* update = std::getenv("TREVANOLIX_UPDATE_REFERENCES"); update && std::string(update) == "1") {
        fs::create_directories(path.parent_path());
        if (!CGImageWritePNGToFile(image, path)) return ::testing::AssertionFailure() << "cannot write " << path;
        return ::testing::AssertionSuccess();
    }
    auto writeActual = [&] {
        fs::path actual = fs::temp_directory_path() / (path.stem().string() + ".actual.png");
        CGImageWritePNGToFile(image, actual);
        return actual.string();
    };
    CGDataProviderRef provider = CGDataProviderCreateWithFilename(path.string());
    CGImageRef reference = provider ? CGImageCreateWithPNGDataProvider(provider, nullptr, false, kCGRenderingIntentDefault) : nullptr;
    if (!reference)
        return ::testing::AssertionFailure() << "no reference image " << path << " (drawn image: " << writeActual()
                                             << "; make references with TREVANOLIX_UPDATE_REFERENCES=1)";
    const size_t w = CGImageGetWidth(image), h = CGImageGetHeight(image);
    if (CGImageGetWidth(reference) != w || CGImageGetHeight(reference) != h)
        return ::testing::AssertionFailure() << "size " << w << "x" << h << " differs from the reference's "
                                             << CGImageGetWidth(reference) << "x" << CGImageGetHeight(reference) << " ("
                                             << writeActual() << ")";
    size_t different = 0;
    int worst = 0;
    for (size_t y = 0; y < h; ++y) {
        for (size_t x = 0; x < w; ++x) {
            CGPixel a = CGImageGetPixel(image, x, y), b = CGImageGetPixel(reference, x, y);
            int d = std::abs(int(a.a) - int(b.a));
            if (a.a > 0 && b.a > 0)
                d = std::max({d, std::abs(int(a.r) - int(b.r)), std::abs(int(a.g) - int(b.g)), std::abs(int(a.b) - int(b.b))});
            worst = std::max(worst, d);
            if (d > tolerance) ++different;
        }
    }
    if (double(different) > maxDifferentFraction * double(w * h))
        return ::testing::AssertionFailure() << different << " of " << w * h << " pixels differ from " << path
                                             << " (largest difference " << worst << "; drawn image: " << writeActual() << ")";
    return ::testing::AssertionSuccess();
}
