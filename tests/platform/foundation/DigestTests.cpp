/*
 * Checks Digest's MD5 and SHA-1 hex output against fixed expected digests, and that zero bytes
 * inside the input are hashed rather than ending it.
 */
#include "platform/foundation/Digest.h"

#include <gtest/gtest.h>

namespace {

struct DigestCase {
    const char* input;
    const char* md5;
    const char* sha1;
};

TEST(Digest, KnownAnswersOfMD5AndSHA1)
{
    const DigestCase cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6",
         "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Digest::md5Hex(c.input), c.md5) << "case \"" << c.input << "\"";
        EXPECT_EQ(Digest::sha1Hex(c.input), c.sha1) << "case \"" << c.input << "\"";
    }
}

TEST(Digest, BytesWithZerosAreDigestedWhole)
{
    // The length argument keeps the zero byte; reading the input as a C string would stop after
    // "a" and give equal digests.
    const std::string withZero("a\0b", 3);
    EXPECT_NE(Digest::md5Hex(withZero), Digest::md5Hex("a"));
    const uint8_t bytes[] = {0x00, 0x0f, 0xa0, 0xff};
    // Each byte becomes two lowercase digits with a leading zero, e.g. 0x0f gives "0f".
    EXPECT_EQ(Digest::hexString(bytes, 4), "000fa0ff");
}

}  // namespace
