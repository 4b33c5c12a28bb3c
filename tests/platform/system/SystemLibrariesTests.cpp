#include <gtest/gtest.h>

#include "platform/system/ProtobufCLibrary.h"
#include "platform/system/SDLLibrary.h"
#include "platform/system/SndfileLibrary.h"

namespace {

// The window, the sound output and the sounds' decoding load their libraries when first used: every
// function they call has to be in the installed versions.
TEST(SystemLibrariesTest, TheWindowAndSoundLibrariesHaveEveryFunctionTheStandInCalls)
{
    std::string error;
    EXPECT_TRUE(SDLLibrary::shared(&error)) << error;
    EXPECT_TRUE(SndfileLibrary::shared(&error)) << error;
}

// The crash reports' messages are packed and read through protobuf-c, loaded when first used.
TEST(SystemLibrariesTest, TheMessageLibraryHasEveryFunctionTheGeneratedCodeCalls)
{
    std::string error;
    EXPECT_TRUE(ProtobufCLibrary::shared(&error)) << error;
}

}  // namespace
