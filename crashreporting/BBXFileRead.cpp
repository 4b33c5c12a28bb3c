/*
 * Reads a crash record written as a sequence of top-level JSON objects, each counted as a line,
 * using a small buffered reader and a recursive-descent parser. The parser accepts only objects,
 * arrays, strings, unsigned integers and true or false. The reader keeps one byte of lookahead in
 * the file's current field and refills it from the descriptor a buffer at a time; a byte of 0
 * marks both end of input and a read error. Parsing is forgiving: a container that breaks off
 * keeps the members read so far, so a cut record still yields what arrived.
 */
#include "crashreporting/BBXFileRead.h"

#include <fcntl.h>
#include <unistd.h>

#include "crashreporting/BBXCrashHandler/BBXUTF8.h"

// The optimising gcc build takes the optional values the recursive parser below hands back for
// uninitialized once it has inlined the recursion; they are not.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace {

// Moves to the next byte of the input.
void next(BBXFile* file)
{
    // A refill happens only when the buffer is drained. A read of 0 or an error leaves current at
    // 0 and the buffer empty, so the parser sees end of input, and each later call tries to read
    // again.
    if (file->bufferNext == file->bufferEnd) {
        const ssize_t got = read(file->fd, file->buffer, sizeof file->buffer);
        if (got <= 0) {
            file->current = 0;
            file->bufferNext = file->bufferEnd = 0;
            return;
        }
        file->bufferNext = 0;
        file->bufferEnd = static_cast<size_t>(got);
    }
    // A NUL byte in the file looks exactly like end of input, because every parser tests current
    // against 0.
    file->current = file->buffer[file->bufferNext++];
}

void skipWhitespace(BBXFile* file)
{
    while (file->current == ' ' || file->current == '\t' || file->current == '\n' || file->current == '\r') next(file);
}

std::optional<Value> parseValue(BBXFile* file);

int hexDigit(uint8_t c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Four hex digits after "\u"; -1 when they are not.
long readHex4(BBXFile* file)
{
    // Reads exactly four digits and stops at a bad one, leaving current on that byte; for "00e9"
    // the value goes 0, 0, 14, 233.
    long value = 0;
    for (int i = 0; i < 4; ++i) {
        next(file);
        const int digit = hexDigit(file->current);
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

void appendCodePoint(std::string& out, unsigned long code)
{
    // Encodes by range; for U+00E9 (233) the second branch writes 0xC3 and 0xA9.
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The escape after a backslash (the byte at hand is the backslash); false for one JSON does not know.
// Lone or broken surrogates come out as a byte that is no UTF-8, so the string reads as invalid. When the
// escape ends with a byte of its own read already (a lone high surrogate before another character),
// `holdsNext` says so.
bool readEscape(BBXFile* file, std::string& out, size_t& raw, bool& holdsNext)
{
    holdsNext = false;
    next(file);
    ++raw;
    switch (file->current) {
    case '"': out += '"'; return true;
    case '\\': out += '\\'; return true;
    case '/': out += '/'; return true;
    case 'b': out += '\b'; return true;
    case 'f': out += '\f'; return true;
    case 'n': out += '\n'; return true;
    case 'r': out += '\r'; return true;
    case 't': out += '\t'; return true;
    case 'u': break;
    default: return false;
    }
    long code = readHex4(file);
    raw += 4;
    if (code < 0) return false;
    if (code >= 0xD800 && code <= 0xDBFF) {
        // A high surrogate must be followed by a backslash and a u; any other byte is the next
        // character, already read, hence holdsNext.
        next(file);
        if (file->current != '\\') {
            out += '\xff';
            holdsNext = true;
            return true;
        }
        next(file);
        raw += 2;
        // A backslash that starts any other escape after a high surrogate fails the string.
        if (file->current != 'u') return false;
        const long low = readHex4(file);
        raw += 4;
        if (low < 0) return false;
        if (low < 0xDC00 || low > 0xDFFF) {
            out += '\xff';
            return true;
        }
        // For the pair D83D and DE00, (0x3D << 10) is 0xF400 and the low part is 0x200, giving
        // 0x10000 + 0xF400 + 0x200 = 0x1F600.
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    } else if (code >= 0xDC00 && code <= 0xDFFF) {
        out += '\xff';
        return true;
    }
    appendCodePoint(out, static_cast<unsigned long>(code));
    return true;
}

// A string at the opening quote; empty when it is unreadable (too long, cut, a bad escape).
std::optional<std::string> parseString(BBXFile* file)
{
    std::string out;
    size_t raw = 0;
    next(file);
    for (;;) {
        // End of input before the closing quote makes the whole string unreadable.
        if (file->current == 0) return std::nullopt;
        if (file->current == '"') break;
        ++raw;
        bool holdsNext = false;
        if (file->current == '\\') {
            if (!readEscape(file, out, raw, holdsNext)) return std::nullopt;
        } else {
            out += static_cast<char>(file->current);
        }
        // The limit is checked after each character, so a string of exactly
        // kBBXFileMaximumStringBytes source bytes passes and one more byte fails.
        if (raw > kBBXFileMaximumStringBytes) return std::nullopt;
        // When the escape has already read the next byte, reading again would drop it.
        if (!holdsNext) next(file);
    }
    next(file);
    // Invalid UTF-8, including the 0xFF put in for a broken surrogate, turns into a fixed
    // placeholder instead of failing the object.
    if (!BBXIsValidUTF8(out.data(), out.size())) return std::string("(invalid UTF8)");
    return out;
}

// Checks the remaining letters and then steps past the last one; "tru" at end of input fails
// because 0 matches no letter.
bool readLiteral(BBXFile* file, const char* rest)
{
    for (const char* c = rest; *c; ++c) {
        next(file);
        if (file->current != static_cast<uint8_t>(*c)) return false;
    }
    next(file);
    return true;
}

std::optional<Value> parseObject(BBXFile* file, bool* closed = nullptr)
{
    Value::Dictionary object;
    // closed reports whether the closing brace was reached; every break below returns the members
    // parsed so far with closed still false.
    if (closed) *closed = false;
    next(file);
    skipWhitespace(file);
    if (file->current == '}') {
        next(file);
        if (closed) *closed = true;
        return Value(std::move(object));
    }
    for (;;) {
        skipWhitespace(file);
        if (file->current != '"') break;
        std::optional<std::string> key = parseString(file);
        if (!key) break;
        skipWhitespace(file);
        if (file->current != ':') break;
        next(file);
        skipWhitespace(file);
        std::optional<Value> value = parseValue(file);
        if (!value) break;
        // A repeated key keeps the later value.
        object[*key] = std::move(*value);
        skipWhitespace(file);
        if (file->current == ',') {
            next(file);
            continue;
        }
        if (file->current == '}') {
            next(file);
            if (closed) *closed = true;
        }
        break;
    }
    return Value(std::move(object));
}

std::optional<Value> parseArray(BBXFile* file)
{
    Value::Array array;
    next(file);
    skipWhitespace(file);
    if (file->current == ']') {
        next(file);
        return Value(std::move(array));
    }
    for (;;) {
        skipWhitespace(file);
        std::optional<Value> value = parseValue(file);
        if (!value) break;
        array.push_back(std::move(*value));
        skipWhitespace(file);
        if (file->current == ',') {
            next(file);
            continue;
        }
        // As with objects, an array missing its closing bracket is returned with the elements read
        // so far, and the caller cannot tell.
        if (file->current == ']') next(file);
        break;
    }
    return Value(std::move(array));
}

std::optional<Value> parseValue(BBXFile* file)
{
    skipWhitespace(file);
    const uint8_t c = file->current;
    if (c == '{') return parseObject(file);
    if (c == '[') return parseArray(file);
    if (c == '"') {
        std::optional<std::string> text = parseString(file);
        if (!text) return std::nullopt;
        return Value(std::move(*text));
    }
    // Only decimal digits are read: a sign, a fraction, an exponent or null is not a value and
    // ends the enclosing container.
    if (c >= '0' && c <= '9') {
        uint64_t value = 0;
        while (file->current >= '0' && file->current <= '9') {
            value = value * 10 + (file->current - '0');
            next(file);
        }
        return Value(static_cast<int64_t>(value));
    }
    if (c == 't') return readLiteral(file, "rue") ? std::optional<Value>(Value(true)) : std::nullopt;
    if (c == 'f') return readLiteral(file, "alse") ? std::optional<Value>(Value(false)) : std::nullopt;
    return std::nullopt;
}

}  // namespace

// Reads its first byte itself, so each call starts right where the previous section stopped;
// anything other than an object there, including end of input, gives nothing.
std::optional<Value> BBXFileReadSection(BBXFile* file, bool* complete)
{
    if (complete) *complete = false;
    next(file);
    skipWhitespace(file);
    if (file->current != '{') return std::nullopt;
    return parseObject(file, complete);
}

Value::Dictionary BBXFileReadRecord(const char* path)
{
    constexpr int kMaximumLines = 22;
    Value::Dictionary record;
    int64_t lines = 0;
    const int fd = path ? open(path, O_RDONLY | O_CLOEXEC) : -1;
    if (fd >= 0) {
        BBXFile file;
        BBXFileInitWithDescriptor(&file, fd);
        for (; lines < kMaximumLines; ++lines) {
            bool complete = false;
            std::optional<Value> section = BBXFileReadSection(&file, &complete);
            if (!section || !section->asDictionary()) break;
            // All sections merge into one dictionary, and a key in a later section replaces the
            // same key from an earlier one.
            for (auto& [key, value] : *section->asDictionary()) record[key] = value;
            // What could be read of a line that ends early is kept, but the line did not arrive.
            if (!complete) break;
        }
        close(fd);
    }
    // file_lines counts only complete sections: with three whole sections and a fourth cut short,
    // the fourth's keys are merged but the count is 3. A missing or unopenable file gives a record
    // holding only file_lines of 0.
    record["file_lines"] = Value(lines);
    return record;
}
