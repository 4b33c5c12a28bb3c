/*
 * Tests the buffered file writer that crash reports are written through, the report header, and
 * the packer that encodes one protobuf field at a time. MemoryFile backs each test with a memfd
 * and hands a duplicate descriptor to pulsecrash_async_file_init, so the test reads back exactly
 * what reached the kernel, apart from anything still in the writer's buffer. The async file
 * buffers pieces of up to 256 bytes, sends larger ones straight through, and enforces an optional
 * byte limit. After a refused or failed write it stays failed through further writes, flush and
 * close. The packer either writes through such a file or, given a null file, only measures.
 */
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "analytics/crashcapture/PulseCrashAsyncFile.h"
#include "analytics/crashcapture/PulseCrashReportHeader.h"
#include "analytics/crashcapture/PulseCrashWriterPack.h"

namespace {

// An in-memory file: the async file writes to one descriptor, the test reads through another.
class MemoryFile {
public:
    // Both descriptors share one open file, so whatever the writer sends is visible to the reader.
    // contents takes the size from lseek to the end and reads with pread from offset 0.
    MemoryFile() : reader_(memfd_create("async-file", 0)), writer_(dup(reader_)) {}
    ~MemoryFile()
    {
        close(reader_);
        // writer_ is -1 once the async file has closed it, so the destructor closes it only while
        // it is still held here.
        if (writer_ >= 0) close(writer_);
    }
    int writer() const { return writer_; }
    // The async file closed the writer itself.
    void writerClosed() { writer_ = -1; }
    std::vector<uint8_t> contents() const
    {
        std::vector<uint8_t> bytes(static_cast<size_t>(lseek(reader_, 0, SEEK_END)));
        if (!bytes.empty()) {
            EXPECT_EQ(pread(reader_, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
        }
        return bytes;
    }

private:
    int reader_;
    int writer_;
};

using Bytes = std::vector<uint8_t>;

TEST(AsyncFile, TheLimitAcceptsAWriteEndingExactlyAtItAndRefusesOneBeyond)
{
    MemoryFile memory;
    pulsecrash_async_file file;
    // The limit counts accepted bytes, buffered ones included: 65535 + 1 reaches 65536 exactly and
    // is allowed, while one more byte is refused and total_bytes stays put.
    pulsecrash_async_file_init(&file, memory.writer(), 65536);
    const std::string piece(65535, 'x');
    EXPECT_TRUE(pulsecrash_async_file_write(&file, piece.data(), piece.size()));
    EXPECT_TRUE(pulsecrash_async_file_write(&file, "y", 1));
    EXPECT_EQ(file.total_bytes, 65536u);
    EXPECT_FALSE(pulsecrash_async_file_write(&file, "z", 1));
    EXPECT_EQ(file.total_bytes, 65536u);
    // The 65535-byte piece went straight out, while the one-byte y still sits in the buffer.
    EXPECT_EQ(memory.contents().size(), 65535u);
}

// A refused write ends the file's output: a cut report must not count as written.
TEST(AsyncFile, ARefusedWriteLeavesTheFileFailedAndCloseStillClosesIt)
{
    MemoryFile memory;
    pulsecrash_async_file file;
    pulsecrash_async_file_init(&file, memory.writer(), 10);
    EXPECT_TRUE(pulsecrash_async_file_write(&file, "abcdef", 6));
    // 6 + 5 = 11 exceeds the limit of 10, so this write is refused. After that, even a one-byte
    // write that would fit, and a flush, fail too.
    EXPECT_FALSE(pulsecrash_async_file_write(&file, "ghijk", 5));
    EXPECT_FALSE(pulsecrash_async_file_write(&file, "g", 1));
    EXPECT_FALSE(pulsecrash_async_file_flush(&file));
    EXPECT_EQ(memory.contents(), (Bytes{'a', 'b', 'c', 'd', 'e', 'f'}));
    const int fd = memory.writer();
    // close reports the failure but still closes the descriptor, so fcntl on it then fails with
    // EBADF.
    EXPECT_FALSE(pulsecrash_async_file_close(&file));
    memory.writerClosed();
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
}

TEST(AsyncFile, AWriteTheKernelFailsLeavesTheFileFailed)
{
    const int readOnly = open("/dev/null", O_RDONLY);
    pulsecrash_async_file file;
    // A limit of 0 sets no byte limit here. The 8 bytes only fill the buffer, so the write
    // succeeds, and the read-only descriptor's error shows up at flush.
    pulsecrash_async_file_init(&file, readOnly, 0);
    EXPECT_TRUE(pulsecrash_async_file_write(&file, "buffered", 8));
    EXPECT_FALSE(pulsecrash_async_file_flush(&file));
    EXPECT_FALSE(pulsecrash_async_file_write(&file, "more", 4));
    EXPECT_FALSE(pulsecrash_async_file_close(&file));
    EXPECT_EQ(fcntl(readOnly, F_GETFD), -1);
}

TEST(AsyncFile, PiecesUpTo256BytesAreBufferedLargerOnesGoStraightThrough)
{
    MemoryFile memory;
    pulsecrash_async_file file;
    pulsecrash_async_file_init(&file, memory.writer(), 0);
    const std::string full(256, 'a');
    // A 256-byte piece still fits the buffer, so nothing reaches the file yet.
    EXPECT_TRUE(pulsecrash_async_file_write(&file, full.data(), full.size()));
    EXPECT_EQ(memory.contents().size(), 0u);
    EXPECT_EQ(file.buflen, 256u);

    // The buffer goes out first, then the large piece.
    const std::string large(257, 'b');
    // A 257-byte piece first sends the 256 buffered bytes and then itself, giving 513 bytes in
    // order.
    EXPECT_TRUE(pulsecrash_async_file_write(&file, large.data(), large.size()));
    EXPECT_EQ(file.buflen, 0u);
    EXPECT_EQ(memory.contents().size(), 513u);

    // The single c waits in the buffer until close flushes it, giving 514 bytes.
    EXPECT_TRUE(pulsecrash_async_file_write(&file, "c", 1));
    EXPECT_EQ(memory.contents().size(), 513u);
    EXPECT_TRUE(pulsecrash_async_file_close(&file));
    memory.writerClosed();
    const Bytes contents = memory.contents();
    ASSERT_EQ(contents.size(), 514u);
    EXPECT_EQ(contents[255], 'a');
    EXPECT_EQ(contents[256], 'b');
    EXPECT_EQ(contents[513], 'c');
}

TEST(ReportHeader, IsTheSevenLettersAndVersionOne)
{
    MemoryFile memory;
    pulsecrash_async_file file;
    pulsecrash_async_file_init(&file, memory.writer(), 0);
    pulsecrash_report_header_write(&file);
    // The header lands in the buffer, so a flush is needed before it can be read back.
    ASSERT_TRUE(pulsecrash_async_file_flush(&file));
    EXPECT_EQ(memory.contents(), (Bytes{'p', 'c', 'r', 'a', 's', 'h', 'r', 0x01}));
}

// One field to encode. value points at the C type matching type: a C string for STRING,
// ProtobufCBinaryData for BYTES, and the length for MESSAGE.
struct PackCase {
    const char* name;
    uint32_t field;
    ProtobufCType type;
    const void* value;
    Bytes expected;
};

TEST(WriterPack, EncodesEveryFieldTypeInTheWireFormat)
{
    const int32_t minusOne32 = -1, one32 = 1, minInt32 = INT32_MIN, minusTwo32 = -2;
    const int64_t minusOne64 = -1, minInt64 = INT64_MIN, minusTwo64 = -2;
    const uint32_t u300 = 300, fixed32 = 0x01020304, length300 = 300, zero = 0;
    const uint64_t maxU64 = UINT64_MAX, fixed64 = 0x0102030405060708;
    const float oneFloat = 1.0f;
    const double oneDouble = 1.0;
    const bool yes = true;
    const int enumValue = 2;
    uint8_t data[] = {0xde, 0xad};
    const ProtobufCBinaryData bytes{2, data};
    const ProtobufCBinaryData noBytes{0, nullptr};
    // Each expected run starts with the key, field number times 8 plus the wire type (0 varint, 1
    // eight bytes, 2 length-prefixed, 5 four bytes), then the value. For example, 300 as a varint
    // is 0xac 0x02, low seven bits first with the top bit marking more bytes. An int32 of -1 is
    // sign-extended to ten bytes, while sint32 zigzags it to 1. For field 2^29 the key 2^29*8 =
    // 2^32 no longer fits 32 bits.
    const PackCase cases[] = {
        {"int32 1", 1, PROTOBUF_C_TYPE_INT32, &one32, {0x08, 0x01}},
        {"int32 -1 takes ten value bytes", 1, PROTOBUF_C_TYPE_INT32, &minusOne32, {0x08, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01}},
        {"sint32 -1 takes one", 2, PROTOBUF_C_TYPE_SINT32, &minusOne32, {0x10, 0x01}},
        {"sint32 1", 2, PROTOBUF_C_TYPE_SINT32, &one32, {0x10, 0x02}},
        {"sint32 minimum", 2, PROTOBUF_C_TYPE_SINT32, &minInt32, {0x10, 0xff, 0xff, 0xff, 0xff, 0x0f}},
        {"sfixed32 -2", 3, PROTOBUF_C_TYPE_SFIXED32, &minusTwo32, {0x1d, 0xfe, 0xff, 0xff, 0xff}},
        {"int64 -1", 4, PROTOBUF_C_TYPE_INT64, &minusOne64, {0x20, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01}},
        {"sint64 -1", 5, PROTOBUF_C_TYPE_SINT64, &minusOne64, {0x28, 0x01}},
        {"sint64 minimum", 5, PROTOBUF_C_TYPE_SINT64, &minInt64, {0x28, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01}},
        {"sfixed64 -2", 6, PROTOBUF_C_TYPE_SFIXED64, &minusTwo64, {0x31, 0xfe, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
        {"uint32 300", 7, PROTOBUF_C_TYPE_UINT32, &u300, {0x38, 0xac, 0x02}},
        {"fixed32", 8, PROTOBUF_C_TYPE_FIXED32, &fixed32, {0x45, 0x04, 0x03, 0x02, 0x01}},
        {"uint64 maximum", 9, PROTOBUF_C_TYPE_UINT64, &maxU64, {0x48, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01}},
        {"fixed64", 10, PROTOBUF_C_TYPE_FIXED64, &fixed64, {0x51, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}},
        {"float 1", 11, PROTOBUF_C_TYPE_FLOAT, &oneFloat, {0x5d, 0x00, 0x00, 0x80, 0x3f}},
        {"double 1", 12, PROTOBUF_C_TYPE_DOUBLE, &oneDouble, {0x61, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f}},
        {"bool", 13, PROTOBUF_C_TYPE_BOOL, &yes, {0x68, 0x01}},
        {"enum", 14, PROTOBUF_C_TYPE_ENUM, &enumValue, {0x70, 0x02}},
        {"string", 15, PROTOBUF_C_TYPE_STRING, "abc", {0x7a, 0x03, 'a', 'b', 'c'}},
        {"empty string: key and zero length", 16, PROTOBUF_C_TYPE_STRING, "", {0x82, 0x01, 0x00}},
        {"bytes", 17, PROTOBUF_C_TYPE_BYTES, &bytes, {0x8a, 0x01, 0x02, 0xde, 0xad}},
        {"empty bytes", 17, PROTOBUF_C_TYPE_BYTES, &noBytes, {0x8a, 0x01, 0x00}},
        {"message: key and length only", 18, PROTOBUF_C_TYPE_MESSAGE, &length300, {0x92, 0x01, 0xac, 0x02}},
        {"field 2^29 needs a 64-bit key", 1u << 29, PROTOBUF_C_TYPE_UINT32, &zero, {0x80, 0x80, 0x80, 0x80, 0x10, 0x00}},
        {"field 2^29 - 1", (1u << 29) - 1, PROTOBUF_C_TYPE_STRING, "", {0xfa, 0xff, 0xff, 0xff, 0x0f, 0x00}},
    };
    for (const PackCase& c : cases) {
        MemoryFile memory;
        pulsecrash_async_file file;
        pulsecrash_async_file_init(&file, memory.writer(), 0);
        const size_t written = pulsecrash_writer_pack(&file, c.field, c.type, c.value);
        ASSERT_TRUE(pulsecrash_async_file_flush(&file)) << "case " << c.name;
        EXPECT_EQ(memory.contents(), c.expected) << "case " << c.name;
        EXPECT_EQ(written, c.expected.size()) << "case " << c.name;
        // With a null file the packer only measures, returning the same size it would write.
        EXPECT_EQ(pulsecrash_writer_pack(nullptr, c.field, c.type, c.value), c.expected.size()) << "case " << c.name;
    }
}

TEST(WriterPackDeathTest, ATypeBeyondMessageAborts)
{
    const uint32_t value = 1;
    // A type value past MESSAGE makes the packer abort; the empty pattern accepts any death
    // message.
    EXPECT_DEATH(pulsecrash_writer_pack(nullptr, 1, static_cast<ProtobufCType>(17), &value), "");
}

}  // namespace
