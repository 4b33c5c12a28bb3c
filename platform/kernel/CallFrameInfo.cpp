/*
 * Steps one stack frame of a task back to its caller. It first recognises the signal-return
 * trampoline and reads the saved machine context; otherwise it uses the DWARF call frame
 * information of .eh_frame. For the latter it finds the FDE through the sorted table of
 * .eh_frame_hdr, reads the FDE and its CIE, runs the CIE's and then the FDE's instructions up to
 * the looked-up pc to build one row of rules, and applies that row to the current registers. All
 * task memory goes through Task::read, every loop and buffer is bounded, and only fixed stack
 * storage is used. Failures come back as UnwindResult values.
 */
#include "platform/kernel/CallFrameInfo.h"

#include <csignal>
#include <cstddef>
#include <cstring>
#include <sys/ucontext.h>

namespace Kernel {

namespace {

// Registers an entry may give rules for: the ones a walk carries (aarch64's pc slot has no DWARF number).
#if defined(__x86_64__)
constexpr unsigned kRuleRegisters = 17;
#else
// Rows hold rules only for register numbers below this. setRule drops rules for higher numbers,
// and a CFA or return-address register at or above it fails the step.
constexpr unsigned kRuleRegisters = 32;
#endif

// Bounds against hostile tables: no real entry comes near them.
constexpr uint64_t kMaxRecordLength = 1u << 24;
constexpr uint64_t kMaxTableEntries = 1u << 24;
// kMaxInstructions is one budget for both the CIE run and the FDE run of a step, since both count
// down Program::instructionsLeft.
constexpr int kMaxInstructions = 10000;
// Deeper nesting of remembered states fails the step instead of overflowing Program::remembered.
constexpr int kMaxRememberedStates = 8;
// An augmentation string of eight characters or more is refused as unsupported.
constexpr size_t kMaxAugmentation = 8;
constexpr uint64_t kMaxExpressionLength = 256;
constexpr int kExpressionStack = 16;

// Pointer encodings of .eh_frame and .eh_frame_hdr.
constexpr uint8_t kEncodingOmit = 0xff;
// With this bit set, the decoded value is the address of the pointer, which is then read from the
// task.
constexpr uint8_t kEncodingIndirect = 0x80;
constexpr uint8_t kEncodingDataRelativeSigned4 = 0x3b;

// Reads a record's bytes front to back through a small window, so that a table costs one task read per
// 64 bytes rather than one per field. Never reads at or past `end`. Runs in a signal handler.
class Reader {
public:
    Reader(const Task& task, uint64_t at, uint64_t end) : task_(task), at_(at), end_(end) {}

    uint64_t position() const { return at_; }
    bool atEnd() const { return at_ >= end_; }
    UnwindResult error() const { return error_; }
    bool fail(UnwindResult error)
    {
        error_ = error;
        return false;
    }

    bool byte(uint8_t* value)
    {
        if (at_ >= end_) return fail(UnwindResult::invalid);
        // The window is refilled when at_ lies outside it, including on the first read while it is
        // empty. For example, a 100-byte record first reads 64 bytes and then the remaining 36.
        if (at_ < windowStart_ || at_ - windowStart_ >= windowLength_ || windowLength_ == 0) {
            const uint64_t left = end_ - at_;
            size_t length = left < sizeof window_ ? static_cast<size_t>(left) : sizeof window_;
            // A window reaching into an unreadable page is narrowed to the one byte needed.
            if (task_.read(at_, window_, length) != ReadResult::ok) {
                length = 1;
                if (task_.read(at_, window_, 1) != ReadResult::ok) return fail(UnwindResult::unreadable);
            }
            windowStart_ = at_;
            windowLength_ = length;
        }
        *value = window_[at_ - windowStart_];
        ++at_;
        return true;
    }

    // A little-endian value of `size` bytes (1, 2, 4 or 8).
    bool fixed(size_t size, uint64_t* value)
    {
        *value = 0;
        for (size_t i = 0; i < size; ++i) {
            uint8_t b;
            if (!byte(&b)) return false;
            *value |= static_cast<uint64_t>(b) << (8 * i);
        }
        return true;
    }

    bool signedFixed(size_t size, int64_t* value)
    {
        uint64_t raw;
        if (!fixed(size, &raw)) return false;
        // Sign extension shifts the value to the top and arithmetically back: size 2 with raw
        // 0xfffe shifts by 48 and gives -2. Size 8 skips the shift, because shifting by 64 is
        // undefined.
        const unsigned shift = static_cast<unsigned>(64 - 8 * size);
        *value = shift == 0 ? static_cast<int64_t>(raw) : static_cast<int64_t>(raw << shift) >> shift;
        return true;
    }

    bool uleb(uint64_t* value)
    {
        *value = 0;
        for (unsigned shift = 0;; shift += 7) {
            uint8_t b;
            if (!byte(&b)) return false;
            // Bits beyond the 64th are dropped. The value may span ten bytes, and a tenth byte
            // that still has its continuation bit set fails as invalid.
            if (shift < 64) *value |= static_cast<uint64_t>(b & 0x7f) << shift;
            if ((b & 0x80) == 0) return true;
            if (shift > 63) return fail(UnwindResult::invalid);
        }
    }

    bool sleb(int64_t* value)
    {
        uint64_t result = 0;
        unsigned shift = 0;
        uint8_t b;
        do {
            // At most ten bytes are read. The sign bit of the last group is spread over all higher
            // bits, so the single byte 0x7f gives -1.
            if (shift > 63) return fail(UnwindResult::invalid);
            if (!byte(&b)) return false;
            result |= static_cast<uint64_t>(b & 0x7f) << shift;
            shift += 7;
        } while (b & 0x80);
        if (shift < 64 && (b & 0x40) != 0) result |= ~uint64_t{0} << shift;
        *value = static_cast<int64_t>(result);
        return true;
    }

    bool skip(uint64_t count)
    {
        // The check compares against the remaining length, so at_ + count cannot overflow.
        if (count > end_ - at_) return fail(UnwindResult::invalid);
        at_ += count;
        return true;
    }

    // A pointer in `encoding`; `dataBase` is what data-relative values count from (0: none). With
    // `valueOnly` the application (pc-relative and the others) is left out, as for an FDE's range.
    bool encoded(uint8_t encoding, uint64_t dataBase, bool valueOnly, uint64_t* value)
    {
        // The omit encoding never describes a value that can be read here.
        if (encoding == kEncodingOmit) return fail(UnwindResult::invalid);
        // The field's own address is the base for pc-relative values.
        const uint64_t field = at_;
        int64_t s = 0;
        bool ok = false;
        // The low nibble selects the value's format, bits 0x70 its base, and bit 0x80 indirection.
        switch (encoding & 0x0f) {
        case 0x00: ok = fixed(8, value); break;
        case 0x01: ok = uleb(value); break;
        case 0x02: ok = fixed(2, value); break;
        case 0x03: ok = fixed(4, value); break;
        case 0x04: ok = fixed(8, value); break;
        // Signed forms are widened to 64 bits, so adding a base afterwards wraps as
        // two's-complement arithmetic.
        case 0x09: ok = sleb(&s), *value = static_cast<uint64_t>(s); break;
        case 0x0a: ok = signedFixed(2, &s), *value = static_cast<uint64_t>(s); break;
        case 0x0b: ok = signedFixed(4, &s), *value = static_cast<uint64_t>(s); break;
        case 0x0c: ok = signedFixed(8, &s), *value = static_cast<uint64_t>(s); break;
        default: return fail(UnwindResult::unsupported);
        }
        if (!ok || valueOnly) return ok;
        switch (encoding & 0x70) {
        case 0x00: break;
        case 0x10: *value += field; break;
        case 0x30:
            // Data-relative values need a base; among the callers here, only the .eh_frame_hdr
            // search passes a non-zero one.
            if (dataBase == 0) return fail(UnwindResult::unsupported);
            *value += dataBase;
            break;
        default: return fail(UnwindResult::unsupported);
        }
        // With the indirect bit set, the computed address is read from the task as an 8-byte
        // pointer.
        if ((encoding & kEncodingIndirect) != 0 && task_.read(*value, value, sizeof *value) != ReadResult::ok)
            return fail(UnwindResult::unreadable);
        return true;
    }

private:
    const Task& task_;
    uint64_t at_;
    uint64_t end_;
    uint8_t window_[64];
    uint64_t windowStart_ = 0;
    size_t windowLength_ = 0;
    UnwindResult error_ = UnwindResult::invalid;
};

// A record's extent after its length field (32-bit, or 64-bit behind 0xffffffff). Runs in a signal handler.
bool recordExtent(const Task& task, uint64_t address, uint64_t* contentStart, uint64_t* end, UnwindResult* error)
{
    // A 12-byte window covers the 4-byte length and the 8-byte extended length; its end is clamped
    // at the top of the address space.
    Reader reader(task, address, address + 12 < address ? UINT64_MAX : address + 12);
    uint64_t length;
    if (!reader.fixed(4, &length)) return *error = reader.error(), false;
    if (length == 0xffffffff && !reader.fixed(8, &length)) return *error = reader.error(), false;
    *error = UnwindResult::invalid;
    // A zero length, or one past kMaxRecordLength, is reported as invalid.
    if (length == 0 || length > kMaxRecordLength) return false;
    *contentStart = reader.position();
    // Reject a record whose end would wrap around the address space.
    if (*contentStart + length < *contentStart) return false;
    *end = *contentStart + length;
    return true;
}

// Holds the parts of a CIE a step needs: the extent of its instructions [instructions, end), the
// code and data alignment factors, the return-address column, the encoding of FDE pointers, and
// the 'z' and 'S' flags.
struct CommonEntry {
    uint64_t instructions = 0;
    uint64_t end = 0;
    uint64_t codeAlignment = 1;
    int64_t dataAlignment = 1;
    uint64_t returnAddressRegister = 0;
    uint8_t fdeEncoding = 0;
    bool hasAugmentationData = false;
    bool signalFrame = false;
};

// Holds the pc range [pcBegin, pcEnd) an FDE covers and the extent of its instructions.
struct FrameEntry {
    uint64_t pcBegin = 0;
    uint64_t pcEnd = 0;
    uint64_t instructions = 0;
    uint64_t end = 0;
};

// Reads the CIE at `address`. Runs in a signal handler.
UnwindResult readCommonEntry(const Task& task, uint64_t address, CommonEntry* cie)
{
    uint64_t start, end;
    UnwindResult error;
    if (!recordExtent(task, address, &start, &end, &error)) return error;
    Reader reader(task, start, end);
    uint64_t id, version;
    if (!reader.fixed(4, &id) || !reader.fixed(1, &version)) return reader.error();
    // Only a CIE id of zero and versions 1 and 3 are accepted.
    if (id != 0 || (version != 1 && version != 3)) return UnwindResult::invalid;
    char augmentation[kMaxAugmentation + 1] = {};
    for (size_t i = 0;; ++i) {
        if (i == kMaxAugmentation) return UnwindResult::unsupported;
        uint8_t c;
        if (!reader.byte(&c)) return reader.error();
        if (c == 0) break;
        augmentation[i] = static_cast<char>(c);
    }
    // Only an empty augmentation or one starting with 'z' is read, because only 'z' supplies the
    // length used below to skip letters that are not known.
    if (augmentation[0] != '\0' && augmentation[0] != 'z') return UnwindResult::unsupported;
    if (!reader.uleb(&cie->codeAlignment) || !reader.sleb(&cie->dataAlignment)) return reader.error();
    // Version 1 stores the return-address column in one byte; version 3 stores it as a ULEB128.
    if (version == 1 ? !reader.fixed(1, &cie->returnAddressRegister) : !reader.uleb(&cie->returnAddressRegister)) return reader.error();
    if (augmentation[0] == 'z') {
        cie->hasAugmentationData = true;
        uint64_t length;
        if (!reader.uleb(&length)) return reader.error();
        const uint64_t dataEnd = reader.position() + length;
        // The augmentation data must end inside the record, and the addition must not wrap.
        if (dataEnd < reader.position() || dataEnd > end) return UnwindResult::invalid;
        for (const char* c = augmentation + 1; *c != '\0'; ++c) {
            uint64_t encoding, ignored;
            if (*c == 'R') {
                // 'R' gives the encoding of the FDE's pointers, used by readFrameEntry and by the
                // set-location instruction; without it fdeEncoding stays 0.
                if (!reader.fixed(1, &encoding)) return reader.error();
                cie->fdeEncoding = static_cast<uint8_t>(encoding);
            } else if (*c == 'L') {
                // For 'L', the encoding byte is read and dropped.
                if (!reader.fixed(1, &encoding)) return reader.error();
            } else if (*c == 'P') {
                if (!reader.fixed(1, &encoding)) return reader.error();
                // The personality routine is of no use here; an indirect one is not followed.
                if (!reader.encoded(static_cast<uint8_t>(encoding & ~kEncodingIndirect), 0, true, &ignored)) return reader.error();
            } else if (*c == 'S') {
                cie->signalFrame = true;
            } else if (*c != 'B' && *c != 'G') {
                break;   // an unknown letter: the rest of the data is skipped by its length
            }
        }
        // Reading must not have passed the declared end of the data; the rest up to that end is
        // skipped.
        if (reader.position() > dataEnd) return UnwindResult::invalid;
        if (!reader.skip(dataEnd - reader.position())) return reader.error();
    }
    cie->instructions = reader.position();
    cie->end = end;
    return UnwindResult::ok;
}

// Reads the FDE at `address` and its CIE. Runs in a signal handler.
UnwindResult readFrameEntry(const Task& task, uint64_t address, FrameEntry* fde, CommonEntry* cie)
{
    uint64_t start, end;
    UnwindResult error;
    if (!recordExtent(task, address, &start, &end, &error)) return error;
    Reader reader(task, start, end);
    uint64_t pointer;
    if (!reader.fixed(4, &pointer)) return reader.error();
    // The CIE pointer counts back from the pointer field (start). Zero is the id a CIE carries,
    // and a value above start would wrap below address zero.
    if (pointer == 0 || pointer > start) return UnwindResult::invalid;
    if (const UnwindResult result = readCommonEntry(task, start - pointer, cie); result != UnwindResult::ok) return result;
    uint64_t range;
    // The range is read with only the format bits of the encoding, so a pc-relative begin gets its
    // base added but the length does not.
    if (!reader.encoded(cie->fdeEncoding, 0, false, &fde->pcBegin) || !reader.encoded(cie->fdeEncoding & 0x0f, 0, true, &range))
        return reader.error();
    // A range that wraps past the end of the address space is invalid.
    fde->pcEnd = fde->pcBegin + range;
    if (fde->pcEnd < fde->pcBegin) return UnwindResult::invalid;
    if (cie->hasAugmentationData) {
        uint64_t length;
        // When the CIE has 'z', the FDE's augmentation data is skipped by its length.
        if (!reader.uleb(&length) || !reader.skip(length)) return reader.error();
    }
    fde->instructions = reader.position();
    fde->end = end;
    return UnwindResult::ok;
}

// The FDE whose table entry is the last at or below `pc`, by binary search of the .eh_frame_hdr table.
// Runs in a signal handler.
UnwindResult findFrameEntry(const Task& task, uint64_t header, uint64_t pc, uint64_t* fde)
{
    uint8_t head[4];
    if (task.read(header, head, sizeof head) != ReadResult::ok) return UnwindResult::unreadable;
    // Only header version 1 is read. Its next three bytes are the encodings of the .eh_frame
    // pointer, the entry count and the table.
    if (head[0] != 1) return UnwindResult::invalid;
    // A 32-byte window bounds the two encoded values that precede the table.
    Reader reader(task, header + 4, header + 4 + 32);
    uint64_t frames, count;
    if (!reader.encoded(head[1], header, false, &frames)) return reader.error();
    // Without an entry count or a table, nothing can be searched, so the pc counts as not covered.
    if (head[2] == kEncodingOmit || head[3] == kEncodingOmit) return UnwindResult::notCovered;
    if (!reader.encoded(head[2], header, false, &count)) return reader.error();
    // Linkers write the sorted table as pairs of 32-bit offsets from the header; nothing else is searched.
    if (head[3] != kEncodingDataRelativeSigned4) return UnwindResult::unsupported;
    if (count == 0) return UnwindResult::notCovered;
    if (count > kMaxTableEntries) return UnwindResult::invalid;
    const uint64_t table = reader.position();
    // Binary search finds the last entry whose start (header + first offset) is at or below pc;
    // take records a candidate and reports whether to look higher.
    uint64_t low = 0, high = count;
    bool found = false;
    int32_t entry[2] = {};
    int32_t best[2] = {};
    const auto take = [&](const int32_t* candidate) {
        // Offsets are signed and count from the header: header 0x5000 with offset -0x100 gives a
        // start of 0x4f00.
        if (header + static_cast<uint64_t>(static_cast<int64_t>(candidate[0])) > pc) return false;
        found = true;
        memcpy(best, candidate, sizeof best);
        return true;
    };
    // Halving with one read per step until a slice fits a small buffer, then the slice in one read: each
    // read is a system call, and a walk searches a table for every frame.
    constexpr uint64_t kSlice = 64;
    // For example, 1000 entries take four single reads (ranges 1000, 500, 250 and 125 wide) before
    // at most 64 remain for the slice read.
    while (high - low > kSlice) {
        const uint64_t middle = low + (high - low) / 2;
        if (task.read(table + middle * sizeof entry, entry, sizeof entry) != ReadResult::ok) return UnwindResult::unreadable;
        if (take(entry)) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    if (low < high) {
        int32_t slice[kSlice][2];
        if (task.read(table + low * sizeof entry, slice, (high - low) * sizeof entry) != ReadResult::ok) return UnwindResult::unreadable;
        // The slice is scanned in order and the scan stops at the first entry past pc, so best
        // ends as the last entry at or below pc; take does the work, which leaves the loop body
        // empty.
        for (uint64_t i = 0; i < high - low && take(slice[i]); ++i) {
        }
    }
    // found is false only when pc lies below the first entry's start.
    if (!found) return UnwindResult::notCovered;
    *fde = header + static_cast<uint64_t>(static_cast<int64_t>(best[1]));
    return UnwindResult::ok;
}

// Each kind says how a register's caller value is found: kept as it is, lost, loaded from CFA +
// offset, CFA + offset itself, copied from another register, loaded from an expression's result,
// or the expression's result itself.
enum class RuleKind : uint8_t { sameValue, undefined, offset, valueOffset, inRegister, expression, valueExpression };

struct Rule {
    RuleKind kind = RuleKind::sameValue;
    // The offset from the CFA, the register, or the expression's address.
    int64_t operand = 0;
    // length is the expression's byte count and is used only by the two expression kinds.
    uint64_t length = 0;
};

// The rules in force at one pc: the CFA as register + offset or as an expression at cfaExpression,
// plus one rule per carried register.
struct Row {
    bool cfaIsExpression = false;
    uint64_t cfaRegister = 0;
    int64_t cfaOffset = 0;
    uint64_t cfaExpression = 0;
    uint64_t cfaExpressionLength = 0;
    Rule rules[kRuleRegisters];
};

struct Program {
    Row row;
    // The row after the CIE's instructions, which DW_CFA_restore goes back to.
    Row initial;
    Row remembered[kMaxRememberedStates];
    // rememberedCount is the next free slot in remembered.
    int rememberedCount = 0;
    int instructionsLeft = kMaxInstructions;
};

// A factored offset of the table; one that overflows wraps (the step then reads where it points, through
// task memory) instead of being undefined.
int64_t factored(uint64_t value, int64_t factor)
{
    // For example, value 2 with data alignment -8 gives -16; multiplying as unsigned keeps the
    // result defined for any inputs.
    return static_cast<int64_t>(value * static_cast<uint64_t>(factor));
}

void setRule(Row* row, uint64_t reg, RuleKind kind, int64_t operand, uint64_t length = 0)
{
    // Registers a walk does not carry (vector registers and the like) need no rule.
    if (reg < kRuleRegisters) row->rules[reg] = Rule{kind, operand, length};
}

// Runs the instructions of [start, end) for the code from `location` up to `target`. Runs in a signal
// handler.
UnwindResult runInstructions(const Task& task, const CommonEntry& cie, uint64_t start, uint64_t end, uint64_t location, uint64_t target,
                             Program* program, bool isCommon)
{
    Reader reader(task, start, end);
    Row& row = program->row;
    // The loop stops at the end of the instructions or as soon as an advance would pass target,
    // leaving row as the rule set in force at target.
    while (!reader.atEnd()) {
        // The budget lives in program and spans both runs of a step, so a long CIE leaves less for
        // its FDE.
        if (--program->instructionsLeft < 0) return UnwindResult::invalid;
        uint8_t op;
        if (!reader.byte(&op)) return reader.error();
        const uint8_t low = op & 0x3f;
        uint64_t reg = 0, a = 0;
        int64_t s = 0;
        uint64_t advance = 0;
        bool advances = false;
        bool ok = true;
        // The top two bits select the compact forms, whose operand is in the low six bits: 0x40
        // advances, 0x80 gives register low an offset rule, and 0xc0 restores register low.
        // Otherwise the whole byte is the opcode.
        switch (op & 0xc0) {
        case 0x40: advance = low, advances = true; break;
        case 0x80:
            ok = reader.uleb(&a);
            setRule(&row, low, RuleKind::offset, factored(a, cie.dataAlignment));
            break;
        case 0xc0:
            // A restore inside the CIE itself goes back to the default rule (same value), because
            // initial is filled only after the CIE run.
            if (low < kRuleRegisters) row.rules[low] = isCommon ? Rule{} : program->initial.rules[low];
            break;
        default:
            switch (op) {
            case 0x00: break;
            case 0x01:
                ok = reader.encoded(cie.fdeEncoding, 0, false, &a);
                // A set location past target ends the run with the row as it stands.
                if (ok && a > target) return UnwindResult::ok;
                location = a;
                break;
            // These advances take a delta of 1, 2 or 4 bytes instead of six bits.
            case 0x02: ok = reader.fixed(1, &advance), advances = true; break;
            case 0x03: ok = reader.fixed(2, &advance), advances = true; break;
            case 0x04: ok = reader.fixed(4, &advance), advances = true; break;
            case 0x05:
                ok = reader.uleb(&reg) && reader.uleb(&a);
                setRule(&row, reg, RuleKind::offset, factored(a, cie.dataAlignment));
                break;
            case 0x06:
                ok = reader.uleb(&reg);
                if (ok && reg < kRuleRegisters) row.rules[reg] = isCommon ? Rule{} : program->initial.rules[reg];
                break;
            case 0x07: ok = reader.uleb(&reg), setRule(&row, reg, RuleKind::undefined, 0); break;
            case 0x08: ok = reader.uleb(&reg), setRule(&row, reg, RuleKind::sameValue, 0); break;
            case 0x09:
                ok = reader.uleb(&reg) && reader.uleb(&a);
                setRule(&row, reg, RuleKind::inRegister, static_cast<int64_t>(a));
                break;
            case 0x0a:
                // Remember saves the whole row, CFA included, and restore-state brings it back;
                // popping with nothing saved fails.
                if (program->rememberedCount == kMaxRememberedStates) return UnwindResult::invalid;
                program->remembered[program->rememberedCount++] = row;
                break;
            case 0x0b:
                if (program->rememberedCount == 0) return UnwindResult::invalid;
                row = program->remembered[--program->rememberedCount];
                break;
            case 0x0c:
                ok = reader.uleb(&reg) && reader.uleb(&a);
                // This offset is used unfactored, unlike the signed form below, which multiplies
                // by the data alignment.
                row.cfaIsExpression = false, row.cfaRegister = reg, row.cfaOffset = static_cast<int64_t>(a);
                break;
            case 0x0d: ok = reader.uleb(&reg), row.cfaIsExpression = false, row.cfaRegister = reg; break;
            case 0x0e: ok = reader.uleb(&a), row.cfaOffset = static_cast<int64_t>(a); break;
            case 0x0f:
                ok = reader.uleb(&a);
                // Only the expression's position and length are kept; applyRow evaluates it later
                // from the same task memory.
                row.cfaIsExpression = true, row.cfaExpression = reader.position(), row.cfaExpressionLength = a;
                ok = ok && reader.skip(a);
                break;
            case 0x10:
            case 0x16:
                ok = reader.uleb(&reg) && reader.uleb(&a);
                // operand holds the address of the expression bytes that follow the length.
                setRule(&row, reg, op == 0x10 ? RuleKind::expression : RuleKind::valueExpression, static_cast<int64_t>(reader.position()), a);
                ok = ok && reader.skip(a);
                break;
            case 0x11:
                ok = reader.uleb(&reg) && reader.sleb(&s);
                setRule(&row, reg, RuleKind::offset, factored(static_cast<uint64_t>(s), cie.dataAlignment));
                break;
            case 0x12:
                ok = reader.uleb(&reg) && reader.sleb(&s);
                row.cfaIsExpression = false, row.cfaRegister = reg, row.cfaOffset = factored(static_cast<uint64_t>(s), cie.dataAlignment);
                break;
            case 0x13: ok = reader.sleb(&s), row.cfaOffset = factored(static_cast<uint64_t>(s), cie.dataAlignment); break;
            case 0x14:
                ok = reader.uleb(&reg) && reader.uleb(&a);
                setRule(&row, reg, RuleKind::valueOffset, factored(a, cie.dataAlignment));
                break;
            case 0x15:
                ok = reader.uleb(&reg) && reader.sleb(&s);
                setRule(&row, reg, RuleKind::valueOffset, factored(static_cast<uint64_t>(s), cie.dataAlignment));
                break;
            case 0x2e: ok = reader.uleb(&a); break;   // the size of pushed arguments: no rule
            case 0x2f:
                ok = reader.uleb(&reg) && reader.uleb(&a);
                // The offset is negated before factoring: 2 with data alignment -8 gives +16.
                setRule(&row, reg, RuleKind::offset, factored(0 - a, cie.dataAlignment));
                break;
#if defined(__aarch64__)
            case 0x2d: break;   // the return address's signing state: addresses here are not signed
#endif
            // Any other opcode makes the step unsupported instead of producing a partial row.
            default: return UnwindResult::unsupported;
            }
        }
        if (!ok) return reader.error();
        if (advances) {
            // Deltas are in code-alignment units: delta 3 with alignment 4 moves location by 12
            // bytes. A move past target, or one that wraps, ends the run before the move, so the
            // current row is the one covering target.
            const uint64_t next = location + advance * cie.codeAlignment;
            if (next < location || next > target) return UnwindResult::ok;
            location = next;
        }
    }
    return UnwindResult::ok;
}

// Evaluates a DWARF expression of the frame (the stack machine's arithmetic, constants, register bases
// and loads; no branches, so it ends), with `initial` pushed first when `pushInitial`. Runs in a signal
// handler.
UnwindResult evaluate(const Task& task, uint64_t at, uint64_t length, const UnwindRegisters& frame, bool pushInitial, uint64_t initial,
                      uint64_t* result)
{
    // Expressions longer than kMaxExpressionLength are refused, which bounds the work of one
    // evaluation.
    if (length > kMaxExpressionLength) return UnwindResult::unsupported;
    Reader reader(task, at, at + length);
    uint64_t stack[kExpressionStack];
    int depth = 0;
    // Register rules push the CFA first, as applyRow asks; CFA expressions start on an empty
    // stack.
    if (pushInitial) stack[depth++] = initial;
    while (!reader.atEnd()) {
        uint8_t op;
        if (!reader.byte(&op)) return reader.error();
        uint64_t a = 0, value = 0;
        int64_t s = 0;
        bool push = true;
        bool ok = true;
        // This range of one-byte literals pushes 0 to 31 directly.
        if (op >= 0x30 && op <= 0x4f) {
            value = op - 0x30u;
        } else if ((op >= 0x70 && op <= 0x8f) || op == 0x92) {
            uint64_t reg = op - 0x70u;
            ok = (op != 0x92 || reader.uleb(&reg)) && reader.sleb(&s);
            if (ok && !frame.has(static_cast<unsigned>(reg < kRuleRegisters ? reg : kUnwindRegisterCount))) return UnwindResult::invalid;
            value = ok ? frame.value[reg] + static_cast<uint64_t>(s) : 0;
        } else {
            switch (op) {
            // Constant forms push their operand, sign-extending the signed sizes.
            case 0x03: case 0x0e: ok = reader.fixed(8, &value); break;
            case 0x08: ok = reader.fixed(1, &value); break;
            case 0x09: ok = reader.signedFixed(1, &s), value = static_cast<uint64_t>(s); break;
            case 0x0a: ok = reader.fixed(2, &value); break;
            case 0x0b: ok = reader.signedFixed(2, &s), value = static_cast<uint64_t>(s); break;
            case 0x0c: ok = reader.fixed(4, &value); break;
            case 0x0d: ok = reader.signedFixed(4, &s), value = static_cast<uint64_t>(s); break;
            case 0x0f: ok = reader.fixed(8, &value); break;
            case 0x10: ok = reader.uleb(&value); break;
            case 0x11: ok = reader.sleb(&s), value = static_cast<uint64_t>(s); break;
            // 0x96 does nothing and pushes nothing.
            case 0x96: push = false; break;
            default: {
                // Operators on the stack: each needs its operands there.
                const int needs = (op == 0x12 || op == 0x13 || op == 0x06 || op == 0x19 || op == 0x1f || op == 0x20 || op == 0x23) ? 1 : 2;
                if (op == 0x15) {
                    ok = reader.fixed(1, &a);
                    if (!ok) break;
                    // The pick index counts down from the top: 0 copies the top, and an index at
                    // or past the depth fails.
                    if (a >= static_cast<uint64_t>(depth)) return UnwindResult::invalid;
                    value = stack[depth - 1 - static_cast<int>(a)];
                    break;
                }
                if (depth < needs + (op == 0x17 ? 1 : 0)) return UnwindResult::invalid;
                const uint64_t top = stack[depth - 1];
                const uint64_t second = needs == 2 ? stack[depth - 2] : 0;
                // Shift counts of 64 or more are clamped so the shifts stay defined: logical
                // shifts give 0 and the arithmetic shift uses 63.
                const unsigned shift = top < 64 ? static_cast<unsigned>(top) : 64;
                switch (op) {
                case 0x06:
                    // Loads 8 bytes from the task at the top value, which the loaded value
                    // replaces.
                    if (task.read(top, &value, sizeof value) != ReadResult::ok) return UnwindResult::unreadable;
                    --depth;
                    break;
                case 0x12: value = top; break;
                case 0x13: --depth, push = false; break;
                case 0x14: value = second; break;
                case 0x16: stack[depth - 1] = second, stack[depth - 2] = top, push = false; break;
                case 0x17:
                    // Rotates the top three: the top moves down to third place, and the second and
                    // third move up one each.
                    stack[depth - 1] = second, stack[depth - 2] = stack[depth - 3], stack[depth - 3] = top;
                    push = false;
                    break;
                case 0x19: value = static_cast<int64_t>(top) < 0 ? 0 - top : top, --depth; break;
                case 0x1f: value = 0 - top, --depth; break;
                case 0x20: value = ~top, --depth; break;
                case 0x23: ok = reader.uleb(&a), value = top + a, --depth; break;
                default:
                    // Binary operators drop both operands and push one result, computed from
                    // second (the lower entry) and top.
                    depth -= 2;
                    switch (op) {
                    case 0x1a: value = second & top; break;
                    case 0x1b:
                    case 0x1d:
                        // Division or modulo by zero, and INT64_MIN divided by -1, fail instead of
                        // trapping; modulo is unsigned.
                        if (top == 0 || (static_cast<int64_t>(top) == -1 && static_cast<int64_t>(second) == INT64_MIN)) return UnwindResult::invalid;
                        value = op == 0x1b ? static_cast<uint64_t>(static_cast<int64_t>(second) / static_cast<int64_t>(top)) : second % top;
                        break;
                    case 0x1c: value = second - top; break;
                    case 0x1e: value = second * top; break;
                    case 0x21: value = second | top; break;
                    case 0x22: value = second + top; break;
                    case 0x24: value = shift < 64 ? second << shift : 0; break;
                    case 0x25: value = shift < 64 ? second >> shift : 0; break;
                    case 0x26:
                        value = static_cast<uint64_t>(static_cast<int64_t>(second) >> (shift < 64 ? shift : 63));
                        break;
                    case 0x27: value = second ^ top; break;
                    // Comparisons push 1 or 0; all except equality and inequality compare as
                    // signed.
                    case 0x29: value = second == top; break;
                    case 0x2a: value = static_cast<int64_t>(second) >= static_cast<int64_t>(top); break;
                    case 0x2b: value = static_cast<int64_t>(second) > static_cast<int64_t>(top); break;
                    case 0x2c: value = static_cast<int64_t>(second) <= static_cast<int64_t>(top); break;
                    case 0x2d: value = static_cast<int64_t>(second) < static_cast<int64_t>(top); break;
                    case 0x2e: value = second != top; break;
                    default: return UnwindResult::unsupported;
                    }
                }
            }
            }
        }
        if (!ok) return reader.error();
        if (push) {
            // A push beyond kExpressionStack entries fails.
            if (depth == kExpressionStack) return UnwindResult::invalid;
            stack[depth++] = value;
        }
    }
    // The result is the top of the stack; an expression that leaves the stack empty fails.
    if (depth == 0) return UnwindResult::invalid;
    *result = stack[depth - 1];
    return UnwindResult::ok;
}

// The caller's registers from the row found for the frame. Runs in a signal handler.
UnwindResult applyRow(const Task& task, const Row& row, const CommonEntry& cie, const UnwindRegisters& frame, UnwindRegisters* caller)
{
    // The CFA is the row's register plus its offset, or the expression's value; for example, a
    // register value of 0x7ff0 with offset 16 gives 0x8000.
    uint64_t cfa = 0;
    if (row.cfaIsExpression) {
        if (const UnwindResult r = evaluate(task, row.cfaExpression, row.cfaExpressionLength, frame, false, 0, &cfa); r != UnwindResult::ok)
            return r;
    } else {
        if (row.cfaRegister >= kRuleRegisters || !frame.has(static_cast<unsigned>(row.cfaRegister))) return UnwindResult::invalid;
        cfa = frame.value[row.cfaRegister] + static_cast<uint64_t>(row.cfaOffset);
    }
    if (cie.returnAddressRegister >= kRuleRegisters) return UnwindResult::unsupported;
    // An undefined return-address rule is reported as the end of the stack.
    if (row.rules[cie.returnAddressRegister].kind == RuleKind::undefined) return UnwindResult::endOfStack;

    *caller = frame;
    // pcIsExact follows the CIE's 'S' flag, so the caller's pc is looked up as it is, without
    // subtracting one.
    caller->pcIsExact = cie.signalFrame;
    for (unsigned reg = 0; reg < kRuleRegisters; ++reg) {
        const Rule& rule = row.rules[reg];
        uint64_t value = 0, address = 0;
        switch (rule.kind) {
        case RuleKind::sameValue: continue;
        // An undefined rule clears the register's valid bit, so later checks see the register as
        // absent.
        case RuleKind::undefined: caller->valid &= ~(uint64_t{1} << reg); continue;
        case RuleKind::offset:
            // Every rule reads the frame's values, never the partly built caller, so the order in
            // which registers are handled does not matter.
            if (task.read(cfa + static_cast<uint64_t>(rule.operand), &value, sizeof value) != ReadResult::ok) return UnwindResult::unreadable;
            break;
        case RuleKind::valueOffset: value = cfa + static_cast<uint64_t>(rule.operand); break;
        case RuleKind::inRegister:
            if (static_cast<uint64_t>(rule.operand) >= kRuleRegisters || !frame.has(static_cast<unsigned>(rule.operand))) {
                caller->valid &= ~(uint64_t{1} << reg);
                continue;
            }
            value = frame.value[rule.operand];
            break;
        case RuleKind::expression:
        case RuleKind::valueExpression:
            if (const UnwindResult r = evaluate(task, static_cast<uint64_t>(rule.operand), rule.length, frame, true, cfa, &address);
                r != UnwindResult::ok)
                return r;
            value = address;
            // Only the plain expression form loads from its result; the value form uses the result
            // directly.
            if (rule.kind == RuleKind::expression && task.read(address, &value, sizeof value) != ReadResult::ok) return UnwindResult::unreadable;
            break;
        }
        caller->set(reg, value);
    }
    // The return address must have come out valid. It becomes the caller's pc, and the CFA becomes
    // the caller's stack pointer.
    if (!caller->has(static_cast<unsigned>(cie.returnAddressRegister))) return UnwindResult::invalid;
    caller->set(kUnwindPC, caller->value[cie.returnAddressRegister]);
    caller->set(kUnwindSP, cfa);
    // A step that goes nowhere would repeat itself to the walker's frame limit.
    if (caller->value[kUnwindPC] == frame.value[kUnwindPC] && cfa == frame.value[kUnwindSP]) return UnwindResult::invalid;
    return UnwindResult::ok;
}

}  // namespace

// Runs in a signal handler.
UnwindResult stepByCallFrameInfo(const Task& task, uint64_t ehFrameHeader, const UnwindRegisters& frame, UnwindRegisters* caller)
{
    if (!frame.has(kUnwindPC) || ehFrameHeader == 0) return UnwindResult::notCovered;
    const uint64_t pc = frame.value[kUnwindPC];
    // A return address points past its call, so unless the pc is exact, one less is looked up;
    // this keeps a call at the very end of a function inside that function's FDE. For example, pc
    // 0x401005 is looked up as 0x401004.
    const uint64_t target = frame.pcIsExact || pc == 0 ? pc : pc - 1;
    uint64_t address = 0;
    if (const UnwindResult r = findFrameEntry(task, ehFrameHeader, target, &address); r != UnwindResult::ok) return r;
    FrameEntry fde;
    CommonEntry cie;
    if (const UnwindResult r = readFrameEntry(task, address, &fde, &cie); r != UnwindResult::ok) return r;
    // The table only gives the last start at or below target, so the FDE's own range must still
    // contain target.
    if (target < fde.pcBegin || target >= fde.pcEnd) return UnwindResult::notCovered;

    Program program;
    // The CIE's instructions run first from pcBegin. Their row is saved as initial for restores,
    // and the remembered stack is emptied before the FDE's instructions continue from that row.
    if (const UnwindResult r = runInstructions(task, cie, cie.instructions, cie.end, fde.pcBegin, target, &program, true); r != UnwindResult::ok)
        return r;
    program.initial = program.row;
    program.rememberedCount = 0;
    if (const UnwindResult r = runInstructions(task, cie, fde.instructions, fde.end, fde.pcBegin, target, &program, false); r != UnwindResult::ok)
        return r;
    return applyRow(task, program.row, cie, frame, caller);
}

// Runs in a signal handler.
void unwindRegistersFromMachineContext(const mcontext_t& context, UnwindRegisters* registers)
{
    *registers = UnwindRegisters{};
#if defined(__x86_64__)
    // kSlots gives the gregs index for each unwind register number, in the DWARF register order of
    // x86-64 with the pc last.
    static constexpr int kSlots[kUnwindRegisterCount] = {REG_RAX, REG_RDX, REG_RCX, REG_RBX, REG_RSI, REG_RDI, REG_RBP, REG_RSP, REG_R8,
                                                         REG_R9,  REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15, REG_RIP};
    for (unsigned reg = 0; reg < kUnwindRegisterCount; ++reg) registers->set(reg, static_cast<uint64_t>(context.gregs[kSlots[reg]]));
#else
    // On aarch64, x0 to x30 come from regs, and the stack pointer and pc come from their own
    // fields.
    for (unsigned reg = 0; reg < 31; ++reg) registers->set(reg, context.regs[reg]);
    registers->set(kUnwindSP, context.sp);
    registers->set(kUnwindPC, context.pc);
#endif
    // A machine context's pc is the interrupted instruction itself, so it is looked up without
    // subtracting one.
    registers->pcIsExact = true;
}

// Runs in a signal handler.
bool isSignalReturn(const Task& task, uint64_t pc)
{
#if defined(__x86_64__)
    // mov $15, %rax (rt_sigreturn); syscall.
    static constexpr uint8_t kTrampoline[] = {0x48, 0xc7, 0xc0, 0x0f, 0x00, 0x00, 0x00, 0x0f, 0x05};
#else
    // mov x8, #139 (rt_sigreturn); svc #0.
    static constexpr uint8_t kTrampoline[] = {0x68, 0x11, 0x80, 0xd2, 0x01, 0x00, 0x00, 0xd4};
#endif
    uint8_t code[sizeof kTrampoline];
    // A failed read of the code counts as not being the trampoline.
    return task.read(pc, code, sizeof code) == ReadResult::ok && memcmp(code, kTrampoline, sizeof code) == 0;
}

// Runs in a signal handler.
UnwindResult stepThroughSignalFrame(const Task& task, const UnwindRegisters& frame, UnwindRegisters* caller)
{
    // Only a pc sitting on the trampoline is handled here; anything else is notCovered, so the
    // caller goes on to the tables.
    if (!frame.has(kUnwindPC) || !frame.has(kUnwindSP) || !isSignalReturn(task, frame.value[kUnwindPC])) return UnwindResult::notCovered;
#if defined(__x86_64__)
    // The handler's return popped its address: the user context starts at the stack pointer.
    const uint64_t context = frame.value[kUnwindSP];
#else
    // The signal information comes first in the frame, then the user context.
    const uint64_t context = frame.value[kUnwindSP] + sizeof(siginfo_t);
#endif
    mcontext_t machine;
#if defined(__x86_64__)
    // Only the general registers are copied on x86-64; on aarch64, everything before pstate is
    // copied.
    if (task.read(context + offsetof(ucontext_t, uc_mcontext), &machine.gregs, sizeof machine.gregs) != ReadResult::ok)
        return UnwindResult::unreadable;
#else
    if (task.read(context + offsetof(ucontext_t, uc_mcontext), &machine, offsetof(mcontext_t, pstate)) != ReadResult::ok)
        return UnwindResult::unreadable;
#endif
    unwindRegistersFromMachineContext(machine, caller);
    caller->pcIsExact = true;
    return UnwindResult::ok;
}

// Runs in a signal handler.
UnwindResult stepByUnwindTables(const Task& task, const UnwindRegisters& frame, CallFrameTableFinder find, void* context, UnwindRegisters* caller)
{
    // The signal trampoline is tried first, and any result other than notCovered, success or
    // failure, is final.
    if (const UnwindResult r = stepThroughSignalFrame(task, frame, caller); r != UnwindResult::notCovered) return r;
    if (!frame.has(kUnwindPC) || find == nullptr) return UnwindResult::notCovered;
    const uint64_t pc = frame.value[kUnwindPC];
    uint64_t header = 0;
    // find is asked for the .eh_frame_hdr that covers the pc (one less unless exact); a false
    // return or a zero header means no table covers it.
    if (!find(frame.pcIsExact || pc == 0 ? pc : pc - 1, context, &header) || header == 0) return UnwindResult::notCovered;
    return stepByCallFrameInfo(task, header, frame, caller);
}

}  // namespace Kernel
