/*
 * Implements fixed-point decimal arithmetic on NSDecimal: a sign, an exponent from -128 to 127 and
 * a mantissa of up to 38 decimal digits, stored as 16-bit limbs. Each operation unpacks operands
 * into Parts with a 128-bit mantissa and computes the exact result. That result is a u128 when
 * small, otherwise a 512-bit Wide. It is rounded once by finish or finishWide, which apply the
 * rounding mode, detect underflow and overflow, and store the compact form. Parsing and printing
 * use a per-locale decimal separator cached behind a mutex. Conversions to and from binary
 * floating point pass through exact shortcuts or shortest round-trip text.
 */
#include "platform/foundation/NSDecimal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace {

using u128 = unsigned __int128;

constexpr int kMaxDigits = NSDecimalMaxDigits;
constexpr int kMinExponent = -128;
constexpr int kMaxExponent = 127;

constexpr std::array<u128, 39> makePowersOf10()
{
    std::array<u128, 39> p{};
    p[0] = 1;
    for (size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
    return p;
}
// 10^38 is the largest power of ten below 2^128, so all 39 entries fit.
constexpr std::array<u128, 39> kPow10 = makePowersOf10();   // 10^0 ... 10^38
constexpr u128 kMantissaLimit = kPow10[kMaxDigits];         // every kept mantissa is below 10^38

// ---------------------------------------------------------------------------------------------------
// Wide: an unsigned integer of up to 512 bits in 32-bit limbs, for the exact intermediate results that
// are rounded once to 38 digits (sums of far-apart exponents, products, quotients with guard digits).

class Wide {
public:
    // Sixteen 32-bit limbs give 512 bits, enough for 10^154.
    static constexpr int kLimbs = 16;

    Wide() = default;
    // Limbs are little-endian and n_ counts only significant limbs. Zero has n_ == 0, and every
    // operation keeps the top limb nonzero, which compare depends on.
    explicit Wide(u128 v)
    {
        while (v != 0) {
            limb_[n_++] = uint32_t(v);
            v >>= 32;
        }
    }

    bool isZero() const { return n_ == 0; }
    // Four 32-bit limbs hold 128 bits.
    bool fitsU128() const { return n_ <= 4; }
    u128 toU128() const
    {
        u128 v = 0;
        for (int i = n_ - 1; i >= 0; --i) v = (v << 32) | limb_[i];
        return v;
    }
    bool isOdd() const { return n_ > 0 && (limb_[0] & 1u); }

    void mulSmall(uint32_t m)
    {
        // Multiplying by zero must reset n_, or the leftover limbs would still count as
        // significant.
        if (m == 0) {
            n_ = 0;
            return;
        }
        uint64_t carry = 0;
        for (int i = 0; i < n_; ++i) {
            uint64_t t = uint64_t(limb_[i]) * m + carry;
            limb_[i] = uint32_t(t);
            carry = t >> 32;
        }
        if (carry != 0) push(uint32_t(carry));
    }

    void addSmall(uint32_t a)
    {
        uint64_t carry = a;
        for (int i = 0; i < n_ && carry != 0; ++i) {
            uint64_t t = uint64_t(limb_[i]) + carry;
            limb_[i] = uint32_t(t);
            carry = t >> 32;
        }
        if (carry != 0) push(uint32_t(carry));
    }

    void mulPow10(int k)
    {
        static constexpr uint32_t small[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
        // Applies the power in steps of 10^9, the largest power of ten that fits a 32-bit
        // multiplier. For example, 10^20 becomes 10^9 × 10^9 × 100.
        for (; k >= 9; k -= 9) mulSmall(1000000000u);
        if (k > 0) mulSmall(small[k]);
    }

    static int compare(const Wide& a, const Wide& b)
    {
        // Relies on the trimmed invariant: more significant limbs means a larger value.
        if (a.n_ != b.n_) return a.n_ < b.n_ ? -1 : 1;
        for (int i = a.n_ - 1; i >= 0; --i) {
            if (a.limb_[i] != b.limb_[i]) return a.limb_[i] < b.limb_[i] ? -1 : 1;
        }
        return 0;
    }

    static Wide add(const Wide& a, const Wide& b)
    {
        Wide r;
        uint64_t carry = 0;
        int n = std::max(a.n_, b.n_);
        for (int i = 0; i < n; ++i) {
            uint64_t t = uint64_t(i < a.n_ ? a.limb_[i] : 0) + (i < b.n_ ? b.limb_[i] : 0) + carry;
            r.limb_[i] = uint32_t(t);
            carry = t >> 32;
        }
        r.n_ = n;
        if (carry != 0) r.push(uint32_t(carry));
        return r;
    }

    // a - b for a >= b.
    static Wide subtract(const Wide& a, const Wide& b)
    {
        Wide r;
        int64_t borrow = 0;
        // Needs a >= b. Any final borrow is discarded, and trim removes high limbs that became
        // zero.
        for (int i = 0; i < a.n_ && i < kLimbs; ++i) {
            const uint32_t bi = i < b.n_ ? b.limb_[i] : 0;
            int64_t t = int64_t(a.limb_[i]) - bi - borrow;
            borrow = t < 0 ? 1 : 0;
            r.limb_[i] = uint32_t(t + (borrow << 32));
        }
        r.n_ = a.n_;
        r.trim();
        return r;
    }

    static Wide multiply(const Wide& a, const Wide& b)
    {
        Wide r;
        if (a.isZero() || b.isZero()) return r;
        // The product can have a.n_ + b.n_ limbs, so writing index i + b.n_ stays in bounds only
        // under this check.
        if (a.n_ + b.n_ > kLimbs) std::abort();   // bounded by the callers: 38-digit operands
        for (int i = 0; i < a.n_; ++i) {
            uint64_t carry = 0;
            for (int j = 0; j < b.n_; ++j) {
                uint64_t t = uint64_t(a.limb_[i]) * b.limb_[j] + r.limb_[i + j] + carry;
                r.limb_[i + j] = uint32_t(t);
                carry = t >> 32;
            }
            r.limb_[i + b.n_] = uint32_t(carry);
        }
        r.n_ = a.n_ + b.n_;
        r.trim();
        return r;
    }

    // Quotient and remainder of u / v, v not zero (long division with 32-bit digits, after Knuth).
    static void divide(const Wide& u, const Wide& v, Wide* quotient, Wide* remainder)
    {
        Wide q, r;
        const int m = u.n_, n = v.n_;
        if (m < n) {
            *quotient = q;
            *remainder = u;
            return;
        }
        // A one-limb divisor needs only 64-bit by 32-bit division, one limb at a time from the
        // top.
        if (n == 1) {
            uint64_t rem = 0;
            for (int i = m - 1; i >= 0; --i) {
                uint64_t cur = (rem << 32) | u.limb_[i];
                q.limb_[i] = uint32_t(cur / v.limb_[0]);
                rem = cur % v.limb_[0];
            }
            q.n_ = m;
            q.trim();
            *quotient = q;
            *remainder = Wide(u128(rem));
            return;
        }
        // Shifts divisor and dividend left until the divisor's top limb has its high bit set. The
        // quotient estimate from the top two dividend limbs is then at most two too large.
        const int s = std::countl_zero(v.limb_[n - 1]);
        uint32_t vn[kLimbs] = {};
        uint32_t un[kLimbs + 1] = {};
        for (int i = n - 1; i > 0; --i)
            vn[i] = (v.limb_[i] << s) | (s ? uint32_t(uint64_t(v.limb_[i - 1]) >> (32 - s)) : 0);
        vn[0] = v.limb_[0] << s;
        un[m] = s ? uint32_t(uint64_t(u.limb_[m - 1]) >> (32 - s)) : 0;
        for (int i = m - 1; i > 0; --i)
            un[i] = (u.limb_[i] << s) | (s ? uint32_t(uint64_t(u.limb_[i - 1]) >> (32 - s)) : 0);
        un[0] = u.limb_[0] << s;

        constexpr uint64_t b = uint64_t(1) << 32;
        for (int j = m - n; j >= 0; --j) {
            const uint64_t num = (uint64_t(un[j + n]) << 32) | un[j + n - 1];
            uint64_t qhat = num / vn[n - 1];
            uint64_t rhat = num % vn[n - 1];
            // Lowers qhat while it exceeds the base or the next divisor limb shows it too large.
            // It stops once rhat no longer fits 32 bits, because the test is then certain to pass.
            while (qhat >= b || qhat * vn[n - 2] > ((rhat << 32) | un[j + n - 2])) {
                --qhat;
                rhat += vn[n - 1];
                if (rhat >= b) break;
            }
            int64_t borrow = 0;
            int64_t t = 0;
            for (int i = 0; i < n; ++i) {
                uint64_t p = qhat * vn[i];
                t = int64_t(un[i + j]) - borrow - int64_t(p & 0xFFFFFFFFu);
                un[i + j] = uint32_t(t);
                borrow = int64_t(p >> 32) - (t >> 32);
            }
            t = int64_t(un[j + n]) - borrow;
            un[j + n] = uint32_t(t);
            q.limb_[j] = uint32_t(qhat);
            // The multiply-subtract went negative, so qhat was still one too large. Add the
            // divisor back once and lower the quotient digit.
            if (t < 0) {
                q.limb_[j] -= 1;
                uint64_t carry = 0;
                for (int i = 0; i < n; ++i) {
                    uint64_t sum = uint64_t(un[i + j]) + vn[i] + carry;
                    un[i + j] = uint32_t(sum);
                    carry = sum >> 32;
                }
                un[j + n] = uint32_t(un[j + n] + carry);
            }
        }
        q.n_ = m - n + 1;
        q.trim();
        // The remainder is un-normalized by shifting right by s, undoing the earlier shift.
        for (int i = 0; i < n; ++i)
            r.limb_[i] = (un[i] >> s) | (s ? uint32_t(uint64_t(un[i + 1]) << (32 - s)) : 0);
        r.n_ = n;
        r.trim();
        *quotient = q;
        *remainder = r;
    }

    // Number of decimal digits (0 for zero).
    int digitCount() const;

private:
    void push(uint32_t limb)
    {
        if (n_ >= kLimbs) std::abort();   // bounded by the callers: never more than 154 digits
        limb_[n_++] = limb;
    }
    void trim()
    {
        while (n_ > 0 && limb_[n_ - 1] == 0) --n_;
    }

    uint32_t limb_[kLimbs] = {};
    int n_ = 0;
};

// Enough powers for any Wide value's digit count.
constexpr int kWidePowers = 155;   // 10^154 is the largest power of ten below 2^512

const std::array<Wide, kWidePowers>& widePowersOf10()
{
    // Built once on first use. C++ makes the initialization of a function-local static
    // thread-safe.
    static const std::array<Wide, kWidePowers> table = [] {
        std::array<Wide, kWidePowers> t;
        t[0] = Wide(u128(1));
        for (int i = 1; i < kWidePowers; ++i) {
            t[i] = t[i - 1];
            t[i].mulSmall(10);
        }
        return t;
    }();
    return table;
}

int Wide::digitCount() const
{
    if (fitsU128()) {
        u128 v = toU128();
        // Counts the powers of ten not above v, which equals the number of digits. For example,
        // 999 passes 1, 10 and 100, giving 3. Zero passes none, giving 0.
        return int(std::upper_bound(kPow10.begin(), kPow10.end(), v) - kPow10.begin());
    }
    const auto& p = widePowersOf10();
    // The first power of ten above the value; the bit length narrows the search to a few candidates.
    int bits = 32 * (n_ - 1) + (32 - std::countl_zero(limb_[n_ - 1]));
    // 0.30103 is log10(2). The estimate minus one starts at or just below the answer, and the loop
    // steps up past every power not above the value.
    int guess = std::max(0, int(bits * 0.30103) - 1);
    while (guess < kWidePowers && compare(*this, p[guess]) >= 0) ++guess;
    return guess;
}

int digitCount(u128 v)
{
    return int(std::upper_bound(kPow10.begin(), kPow10.end(), v) - kPow10.begin());
}

// ---------------------------------------------------------------------------------------------------
// Unpacked form of a decimal.

struct Parts {
    bool negative = false;
    int exponent = 0;
    u128 mantissa = 0;
};

bool isNaN(const NSDecimal& d)
{
    // A zero length with the sign set, or a length beyond the storage, marks not-a-number.
    return (d.length == 0 && d.isNegative) || d.length > NSDecimalMaxSize;
}

Parts unpack(const NSDecimal& d)
{
    Parts p;
    p.negative = d.isNegative;
    p.exponent = d.exponent;
    // The highest limb is read first. A negative zero unpacks as positive zero.
    for (int i = int(d.length) - 1; i >= 0; --i) p.mantissa = (p.mantissa << 16) | d.mantissa[i];
    if (p.mantissa == 0) p.negative = false;
    return p;
}

NSDecimal pack(const Parts& p)
{
    NSDecimal d;
    u128 m = p.mantissa;
    int length = 0;
    while (m != 0) {
        d.mantissa[length++] = uint16_t(m);
        m >>= 16;
    }
    d.length = uint32_t(length);
    // Zero is always stored with exponent 0 and positive sign, whatever the Parts said.
    d.exponent = length ? p.exponent : 0;
    d.isNegative = length ? p.negative : 0;
    return d;
}

NSDecimal packCompact(const Parts& p)
{
    NSDecimal d = pack(p);
    d.isCompact = 1;
    return d;
}

NSDecimal notANumber()
{
    NSDecimal d;
    // The sign bit with a zero length is the form isNaN reads as not-a-number.
    d.isNegative = 1;
    return d;
}

// Strips trailing zeros into the exponent (the compact form).
void compact(Parts& p)
{
    if (p.mantissa == 0) {
        p.exponent = 0;
        p.negative = false;
        return;
    }
    // The low-bit test is a quick filter: an odd mantissa cannot be a multiple of ten. The
    // exponent cap keeps the result in range. For example, 1200e-3 becomes 12e-1.
    while (p.exponent < kMaxExponent && (p.mantissa & 1) == 0 && p.mantissa % 10 == 0) {
        p.mantissa /= 10;
        ++p.exponent;
    }
}

// Whether dropping digits whose remainder compares to half a unit as `halfOrder` (-1 below, 0 exactly,
// +1 above) moves the kept magnitude up by one unit.
bool roundsAwayFromZero(NSRoundingMode mode, bool negative, bool lastKeptDigitOdd, int halfOrder)
{
    switch (mode) {
    // Down means toward negative infinity, so only a negative value grows in magnitude. Up is the
    // mirror case.
    case NSRoundDown: return negative;
    case NSRoundUp: return !negative;
    // Half-even: an exact half goes up only from an odd kept digit. With 125 dropping one digit,
    // kept 12 is even, so the result is 12. With 135, it is 14.
    case NSRoundBankers: return halfOrder > 0 || (halfOrder == 0 && lastKeptDigitOdd);
    case NSRoundPlain:
    default: return halfOrder >= 0;
    }
}

// Rounds (-1)^negative x (w + sticky) x 10^exponent to at most 38 digits within the exponent range and
// stores it compact. `sticky` means the exact value lies strictly above w, by less than one unit.
NSCalculationError finishWide(NSDecimal* result, bool negative, Wide w, int64_t exponent, bool sticky,
                              NSRoundingMode mode)
{
    NSCalculationError error = NSCalculationNoError;
    const bool exactIsZero = w.isZero() && !sticky;
    if (exactIsZero) {
        *result = NSDecimal();
        return error;
    }
    const int digits = w.digitCount();
    // The number of digits to drop is the excess over 38, raised further when the exponent would
    // otherwise fall below -128.
    int64_t drop = std::max<int64_t>(0, digits - kMaxDigits);
    if (exponent + drop < kMinExponent) drop = kMinExponent - exponent;

    if (drop > 0 || sticky) {
        Wide kept;
        int halfOrder;
        bool inexact;
        if (drop == 0) {
            kept = w;
            halfOrder = -1;
            inexact = true;
        } else if (drop > digits) {
            // Every digit goes, and the value is below a tenth of the new unit.
            halfOrder = -1;
            inexact = true;
        } else {
            const auto& p = widePowersOf10();
            Wide rest;
            Wide::divide(w, p[drop], &kept, &rest);
            Wide twice = Wide::add(rest, rest);
            // The rest is compared with half a unit by doubling it. For example, w has 40 digits
            // ending in 50, so drop is 2, twice the rest is 100 = 10^2 and halfOrder is 0. A
            // sticky rest beyond an exact half makes it above half.
            halfOrder = Wide::compare(twice, p[drop]);
            if (halfOrder == 0 && sticky) halfOrder = 1;
            inexact = !rest.isZero() || sticky;
        }
        if (inexact) {
            error = NSCalculationLossOfPrecision;
            if (roundsAwayFromZero(mode, negative, kept.isOdd(), halfOrder)) kept.addSmall(1);
        }
        w = kept;
        exponent += drop;
    }

    u128 m = w.toU128();   // below 10^38 + 1 here
    // Rounding 38 nines up reaches exactly 10^38. That value ends in a zero, so dividing by ten
    // loses nothing.
    if (m == kMantissaLimit) {
        m /= 10;
        ++exponent;
    }
    // Everything rounded away. The underflow result replaces any loss-of-precision error.
    if (m == 0) {
        *result = NSDecimal();
        return NSCalculationUnderflow;
    }
    if (exponent > kMaxExponent) {
        // Too large for the exponent: move digits into the mantissa while it has room.
        const int64_t excess = exponent - kMaxExponent;
        // For example, m = 5 at exponent 130 has an excess of 3. One digit leaves room for 37, so
        // m becomes 5000 at exponent 127. Too little room gives not-a-number.
        if (excess > kMaxDigits - digitCount(m)) {
            *result = notANumber();
            return NSCalculationOverflow;
        }
        m *= kPow10[excess];
        exponent = kMaxExponent;
    }
    Parts parts{negative, int(exponent), m};
    compact(parts);
    *result = packCompact(parts);
    return error;
}

// The common exact case: a mantissa below 10^38 and an exponent in range need no rounding.
NSCalculationError finish(NSDecimal* result, bool negative, u128 m, int64_t exponent, NSRoundingMode mode)
{
    if (m < kMantissaLimit && exponent >= kMinExponent && exponent <= kMaxExponent) {
        Parts parts{negative, int(exponent), m};
        compact(parts);
        *result = packCompact(parts);
        return NSCalculationNoError;
    }
    // Both a large mantissa and an exponent out of range go through the wide path, which either
    // rounds or reports the error.
    return finishWide(result, negative, Wide(m), exponent, false, mode);
}

NSCalculationError addParts(NSDecimal* result, Parts a, Parts b, NSRoundingMode mode)
{
    // Adding a zero still runs through finish, which puts the other operand in compact form.
    if (b.mantissa == 0) return finish(result, a.negative, a.mantissa, a.exponent, mode);
    if (a.mantissa == 0) return finish(result, b.negative, b.mantissa, b.exponent, mode);
    if (a.exponent < b.exponent) std::swap(a, b);
    const int d = a.exponent - b.exponent;

    // Fast path: a's mantissa can be brought to b's exponent within 128 bits.
    if (d <= kMaxDigits && a.mantissa < kPow10[kMaxDigits - d] && b.mantissa < kMantissaLimit) {
        // am < 10^38 and b < 10^38, so the sum stays below 2 × 10^38 < 2^128. finish widens the
        // sum only if it reaches 10^38. For example, 5e3 + 7e0 gives am = 5000 and the result is
        // 5007e0.
        u128 am = a.mantissa * kPow10[d];
        if (a.negative == b.negative) return finish(result, a.negative, am + b.mantissa, b.exponent, mode);
        if (am >= b.mantissa) return finish(result, a.negative, am - b.mantissa, b.exponent, mode);
        return finish(result, b.negative, b.mantissa - am, b.exponent, mode);
    }

    // Exact alignment when the exponents are close; otherwise b lies below the last digit that can
    // matter and only its sign and presence count (sticky).
    constexpr int kExactSpan = 80;
    Wide wa(a.mantissa);
    Wide wb(b.mantissa);
    int64_t exponent;
    bool sticky = false;
    // With d up to 80, wa stays below 10^119, well inside the 512-bit Wide.
    if (d <= kExactSpan) {
        wa.mulPow10(d);
        exponent = b.exponent;
    } else {
        constexpr int kGuard = 41;   // b < 10^39 units of 10^b.exponent, far below a unit of 10^(a.e - 41)
        wa.mulPow10(kGuard);
        exponent = int64_t(a.exponent) - kGuard;
        wb = Wide();
        sticky = true;
    }
    if (a.negative == b.negative) {
        return finishWide(result, a.negative, Wide::add(wa, wb), exponent, sticky, mode);
    }
    if (sticky) {
        // a minus a tiny amount: just below a, so one unit less plus the sticky remainder.
        Wide one(u128(1));
        return finishWide(result, a.negative, Wide::subtract(wa, one), exponent, true, mode);
    }
    int order = Wide::compare(wa, wb);
    // Equal magnitudes of opposite sign cancel to an exact zero.
    if (order == 0) {
        *result = NSDecimal();
        return NSCalculationNoError;
    }
    if (order > 0) return finishWide(result, a.negative, Wide::subtract(wa, wb), exponent, false, mode);
    return finishWide(result, b.negative, Wide::subtract(wb, wa), exponent, false, mode);
}

// Separator cache: ICU's symbols are costly to build and the set of locales a process asks for is small.
std::string decimalSeparator(std::string_view localeIdentifier)
{
    // An empty identifier skips ICU and the cache entirely.
    if (localeIdentifier.empty()) return std::string(1, '.');
    static std::mutex mutex;
    static std::map<std::string, std::string, std::less<>> cache;
    std::lock_guard lock(mutex);
    // Lookup and insertion are both under the lock. A cached string is returned by copy, so
    // callers never hold a reference into the map.
    if (auto it = cache.find(localeIdentifier); it != cache.end()) return it->second;
    UErrorCode status = U_ZERO_ERROR;
    icu::DecimalFormatSymbols symbols(icu::Locale(std::string(localeIdentifier).c_str()), status);
    std::string separator;
    if (U_SUCCESS(status))
        symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol).toUTF8String(separator);
    // A failed lookup or an empty symbol falls back to '.', and that fallback is cached too.
    if (separator.empty()) separator.push_back('.');
    cache.emplace(std::string(localeIdentifier), separator);
    return separator;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

bool scanDecimal(std::string_view text, std::string_view separator, NSDecimal* result, size_t* consumed)
{
    size_t i = 0;
    while (i < text.size() && isSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Significant digits go into w (at most 100 of them: far beyond what rounding to 38 needs); later
    // digits only matter as the sticky rest, and integer digits past the kept ones raise the exponent.
    constexpr int kKeptDigits = 100;
    // The first 38 digits gather in 128 bits; only longer texts need the wide integer.
    u128 small = 0;
    Wide w;
    int kept = 0;
    int64_t exponent = 0;
    bool sticky = false;
    bool anyDigit = false;
    auto takeDigit = [&](char c, bool fraction) {
        anyDigit = true;
        // Leading zeros count as no digit, but in the fraction they still shift the exponent. For
        // example, "0.0012" gives small = 12 and exponent = -4.
        if (kept == 0 && c == '0') {
            if (fraction) --exponent;
            return;
        }
        if (kept < kMaxDigits) {
            small = small * 10 + u128(c - '0');
            ++kept;
            if (fraction) --exponent;
        } else if (kept < kKeptDigits) {
            // The 39th significant digit moves the 128-bit value into w, and later digits continue
            // there.
            if (kept == kMaxDigits) w = Wide(small);
            w.mulSmall(10);
            w.addSmall(uint32_t(c - '0'));
            ++kept;
            if (fraction) --exponent;
        } else {
            // Past 100 digits, an integer digit still scales the value through the exponent. A
            // fraction digit only marks a nonzero rest.
            if (c != '0') sticky = true;
            if (!fraction) ++exponent;
        }
    };
    while (i < text.size() && isDecimalDigit(text[i])) takeDigit(text[i++], false);
    if (text.substr(i, separator.size()) == separator) {
        size_t j = i + separator.size();
        // The separator counts only with a digit before it or right after it, so "." alone or "1."
        // followed by a non-digit is handled correctly.
        if (anyDigit || (j < text.size() && isDecimalDigit(text[j]))) {
            i = j;
            while (i < text.size() && isDecimalDigit(text[i])) takeDigit(text[i++], true);
        }
    }
    // Without any digit, *result and *consumed are left untouched.
    if (!anyDigit) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        bool expNegative = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            expNegative = text[j] == '-';
            ++j;
        }
        // The exponent is taken only if a digit follows, so in "1e" or "2e+" scanning stops before
        // the 'e'.
        if (j < text.size() && isDecimalDigit(text[j])) {
            int64_t e = 0;
            while (j < text.size() && isDecimalDigit(text[j])) {
                // The clamp keeps e from overflowing. finish then turns a huge exponent into
                // overflow or underflow.
                e = std::min<int64_t>(e * 10 + (text[j] - '0'), 1000000);
                ++j;
            }
            exponent += expNegative ? -e : e;
            i = j;
        }
    }
    if (consumed) *consumed = i;
    // The two branches differ only in where the digits are held. Parsing always rounds half-even.
    if (kept <= kMaxDigits) finish(result, negative, small, exponent, NSRoundBankers);
    else finishWide(result, negative, w, exponent, sticky, NSRoundBankers);
    return true;
}

// The operand with at most 38 digits: a decimal filled in by hand may carry a 39-digit mantissa, which
// is rounded half to even first.
// Answers false when that rounding overflows.
bool canonical(const NSDecimal& d, Parts* p)
{
    *p = unpack(d);
    // Later code, such as kPow10[drop] in NSDecimalRound, relies on at most 38 digits.
    if (p->mantissa < kMantissaLimit) return true;
    NSDecimal rounded;
    if (finishWide(&rounded, p->negative, Wide(p->mantissa), p->exponent, false, NSRoundBankers) ==
        NSCalculationOverflow)
        return false;
    *p = unpack(rounded);
    return true;
}

// Integer part of |d|, saturated at 2^64 - 1 (sets *saturated).
uint64_t truncatedMagnitude(const Parts& p, bool* saturated)
{
    *saturated = false;
    u128 m = p.mantissa;
    if (m == 0) return 0;
    if (p.exponent < 0) {
        // The mantissa is below 10^39, so a divisor of 10^39 or more leaves nothing.
        if (-p.exponent > kMaxDigits) return 0;
        m /= kPow10[-p.exponent];
    } else {
        for (int e = 0; e < p.exponent; ++e) {
            // Checked before each multiply, so the u128 never wraps.
            if (m > ~u128(0) / 10) {
                *saturated = true;
                return UINT64_MAX;
            }
            m *= 10;
        }
    }
    if (m > UINT64_MAX) {
        *saturated = true;
        return UINT64_MAX;
    }
    return uint64_t(m);
}

// "<digits>e<exponent>": text that from_chars reads with correct rounding, free of any locale.
size_t scientificText(const Parts& p, char* buffer, size_t size)
{
    char digits[48];
    int n = 0;
    u128 m = p.mantissa;
    do {
        digits[n++] = char('0' + int(m % 10));
        m /= 10;
    } while (m != 0);
    size_t k = 0;
    while (n > 0) buffer[k++] = digits[--n];
    buffer[k++] = 'e';
    // The mantissa gives at most 39 digits, and 'e' plus a three-digit signed exponent fits the
    // 64-byte buffer.
    auto r = std::to_chars(buffer + k, buffer + size, p.exponent);
    return size_t(r.ptr - buffer);
}

template <class F>
F floatingValue(const NSDecimal* dcm)
{
    if (isNaN(*dcm)) return std::numeric_limits<F>::quiet_NaN();
    Parts p = unpack(*dcm);
    if (p.mantissa == 0) return F(0);
    constexpr int kExactMantissaBits = std::numeric_limits<F>::digits;
    constexpr int kExactPowers = std::is_same_v<F, double> ? 22 : 10;
    F v;
    // Within these bounds the mantissa is exactly representable, and so is 10^k for k ≤ 22 in
    // double or k ≤ 10 in float. The mantissa is below 2^53 or 2^24, so the uint64_t cast is
    // lossless.
    if (p.mantissa < (u128(1) << kExactMantissaBits) && p.exponent >= -kExactPowers && p.exponent <= kExactPowers) {
        // Both operands are exact, so the one operation rounds correctly.
        static constexpr F kExactPowers10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        F m = F(uint64_t(p.mantissa));
        F scale = kExactPowers10[std::abs(p.exponent)];
        v = p.exponent >= 0 ? m * scale : m / scale;
    } else {
        char buffer[64];
        size_t n = scientificText(p, buffer, sizeof buffer);
        auto r = std::from_chars(buffer, buffer + n, v);
        if (r.ec == std::errc::result_out_of_range) {
            // from_chars leaves v alone on range errors; the result is the limit the value ran past.
            v = p.exponent > 0 ? std::numeric_limits<F>::infinity() : F(0);
        }
    }
    return p.negative ? -v : v;
}

}  // namespace

NSDecimal NSDecimalNotANumber() { return notANumber(); }

bool NSDecimalIsNotANumber(const NSDecimal* dcm) { return isNaN(*dcm); }

void NSDecimalCopy(NSDecimal* destination, const NSDecimal* source) { *destination = *source; }

void NSDecimalCompact(NSDecimal* number)
{
    // Any not-a-number form is rewritten as the canonical one.
    if (isNaN(*number)) {
        *number = notANumber();
        return;
    }
    Parts p = unpack(*number);
    compact(p);
    *number = packCompact(p);
}

NSComparisonResult NSDecimalCompare(const NSDecimal* leftOperand, const NSDecimal* rightOperand)
{
    const bool leftNaN = isNaN(*leftOperand), rightNaN = isNaN(*rightOperand);
    if (leftNaN || rightNaN) {
        if (leftNaN && rightNaN) return NSOrderedSame;
        // Not-a-number orders below every number and equal to itself.
        return leftNaN ? NSOrderedAscending : NSOrderedDescending;
    }
    Parts a = unpack(*leftOperand), b = unpack(*rightOperand);
    auto sign = [](const Parts& p) { return p.mantissa == 0 ? 0 : (p.negative ? -1 : 1); };
    int sa = sign(a), sb = sign(b);
    if (sa != sb) return sa < sb ? NSOrderedAscending : NSOrderedDescending;
    if (sa == 0) return NSOrderedSame;
    // Compare magnitudes, then flip for negatives.
    int order;
    // Digit count plus exponent places the leading digit. For example, 123e-2 (1.23) and 5e0 both
    // give 1, so they go to the exact comparison.
    int magnitudeA = digitCount(a.mantissa) + a.exponent, magnitudeB = digitCount(b.mantissa) + b.exponent;
    if (magnitudeA != magnitudeB) {
        order = magnitudeA < magnitudeB ? -1 : 1;
    } else {
        Wide wa(a.mantissa), wb(b.mantissa);
        // With equal positions, the exponent gap equals the digit-count gap, so scaling adds only
        // a few dozen digits at most. Here 500 against 123 gives 1.23 < 5.
        if (a.exponent > b.exponent) wa.mulPow10(a.exponent - b.exponent);
        else wb.mulPow10(b.exponent - a.exponent);
        order = Wide::compare(wa, wb);
    }
    if (sa < 0) order = -order;
    return order < 0 ? NSOrderedAscending : (order > 0 ? NSOrderedDescending : NSOrderedSame);
}

void NSDecimalRound(NSDecimal* result, const NSDecimal* number, int64_t scale, NSRoundingMode roundingMode)
{
    Parts p;
    if (isNaN(*number) || !canonical(*number, &p)) {
        *result = notANumber();
        return;
    }
    // Beyond these scales the answer no longer changes (and -scale cannot overflow).
    scale = std::clamp<int64_t>(scale, -1000, scale == NSDecimalNoScale ? NSDecimalNoScale : 1000);
    // Nothing lies below the requested place, so the value is only repacked in compact form.
    if (scale == NSDecimalNoScale || p.mantissa == 0 || int64_t(p.exponent) >= -scale) {
        finish(result, p.negative, p.mantissa, p.exponent, roundingMode);
        return;
    }
    const int64_t drop = -scale - p.exponent;   // > 0
    const int digits = digitCount(p.mantissa);
    u128 kept = 0;
    int halfOrder = -1;
    bool inexact = true;
    // For example, 12345e-3 with scale 2 has drop 1, kept 1234 and rest 5, so the rest is exactly
    // half. Plain rounding gives 12.35 and half-even gives 12.34.
    if (drop <= digits) {
        u128 unit = kPow10[drop];
        kept = p.mantissa / unit;
        u128 rest = p.mantissa % unit;
        u128 twice = rest * 2;   // below 2 x 10^38: fits
        halfOrder = twice < unit ? -1 : (twice == unit ? 0 : 1);
        inexact = rest != 0;
    }
    if (inexact && roundsAwayFromZero(roundingMode, p.negative, kept & 1, halfOrder)) ++kept;
    finish(result, p.negative, kept, -scale, roundingMode);
}

NSCalculationError NSDecimalNormalize(NSDecimal* number1, NSDecimal* number2, NSRoundingMode roundingMode)
{
    Parts a, b;
    // Not-a-number operands are left as they are, and no error is reported.
    if (isNaN(*number1) || isNaN(*number2)) return NSCalculationNoError;
    if (!canonical(*number1, &a) || !canonical(*number2, &b)) return NSCalculationOverflow;
    auto store = [&](const Parts& pa, const Parts& pb) {
        auto raw = [](const Parts& p) {
            NSDecimal d = pack(p);
            // pack zeroes a zero's exponent. Writing it back keeps both operands on the same
            // exponent.
            d.exponent = p.exponent;   // a zero keeps the shared exponent
            d.isCompact = 0;
            return d;
        };
        *number1 = raw(pa);
        *number2 = raw(pb);
    };
    // A zero takes the other operand's exponent, since rescaling it costs nothing.
    if (a.mantissa == 0) a.exponent = b.exponent;
    if (b.mantissa == 0) b.exponent = a.exponent;
    if (a.exponent == b.exponent) {
        store(a, b);
        return NSCalculationNoError;
    }
    Parts* high = a.exponent > b.exponent ? &a : &b;
    Parts* low = high == &a ? &b : &a;
    // Lower the larger exponent as far as the mantissa can take more digits.
    while (high->exponent > low->exponent && high->mantissa < kPow10[kMaxDigits - 1]) {
        high->mantissa *= 10;
        --high->exponent;
    }
    if (high->exponent == low->exponent) {
        store(a, b);
        return NSCalculationNoError;
    }
    // Round the other to the exponent reached.
    const int drop = high->exponent - low->exponent;
    u128 kept = 0;
    int halfOrder = -1;
    bool inexact = low->mantissa != 0;
    // Dropping more digits than the mantissa has leaves kept at 0 with the rest below half a unit.
    if (drop <= digitCount(low->mantissa)) {
        u128 unit = kPow10[drop];
        kept = low->mantissa / unit;
        u128 rest = low->mantissa % unit;
        u128 twice = rest * 2;
        halfOrder = twice < unit ? -1 : (twice == unit ? 0 : 1);
        inexact = rest != 0;
    }
    if (inexact && roundsAwayFromZero(roundingMode, low->negative, kept & 1, halfOrder)) ++kept;
    low->mantissa = kept;
    low->exponent = high->exponent;
    if (kept == 0) low->negative = false;
    store(a, b);
    return inexact ? NSCalculationLossOfPrecision : NSCalculationNoError;
}

NSCalculationError NSDecimalAdd(NSDecimal* result, const NSDecimal* leftOperand, const NSDecimal* rightOperand,
                                NSRoundingMode roundingMode)
{
    if (isNaN(*leftOperand) || isNaN(*rightOperand)) {
        *result = notANumber();
        return NSCalculationNoError;
    }
    return addParts(result, unpack(*leftOperand), unpack(*rightOperand), roundingMode);
}

NSCalculationError NSDecimalSubtract(NSDecimal* result, const NSDecimal* leftOperand,
                                     const NSDecimal* rightOperand, NSRoundingMode roundingMode)
{
    if (isNaN(*leftOperand) || isNaN(*rightOperand)) {
        *result = notANumber();
        return NSCalculationNoError;
    }
    Parts b = unpack(*rightOperand);
    // Subtraction is addition of the negated operand. Zero keeps its positive sign.
    if (b.mantissa != 0) b.negative = !b.negative;
    return addParts(result, unpack(*leftOperand), b, roundingMode);
}

NSCalculationError NSDecimalMultiply(NSDecimal* result, const NSDecimal* leftOperand,
                                     const NSDecimal* rightOperand, NSRoundingMode roundingMode)
{
    if (isNaN(*leftOperand) || isNaN(*rightOperand)) {
        *result = notANumber();
        return NSCalculationNoError;
    }
    Parts a = unpack(*leftOperand), b = unpack(*rightOperand);
    if (a.mantissa == 0 || b.mantissa == 0) {
        *result = NSDecimal();
        return NSCalculationNoError;
    }
    const bool negative = a.negative != b.negative;
    const int64_t exponent = int64_t(a.exponent) + b.exponent;
    // Two factors under 2^64 give a product under 2^128. Larger factors fill at most eight limbs
    // of Wide.
    if (a.mantissa <= UINT64_MAX && b.mantissa <= UINT64_MAX)
        return finish(result, negative, a.mantissa * b.mantissa, exponent, roundingMode);
    return finishWide(result, negative, Wide::multiply(Wide(a.mantissa), Wide(b.mantissa)), exponent, false,
                      roundingMode);
}

NSCalculationError NSDecimalDivide(NSDecimal* result, const NSDecimal* leftOperand, const NSDecimal* rightOperand,
                                   NSRoundingMode roundingMode)
{
    if (isNaN(*leftOperand) || isNaN(*rightOperand)) {
        *result = notANumber();
        return NSCalculationNoError;
    }
    Parts a = unpack(*leftOperand), b = unpack(*rightOperand);
    if (b.mantissa == 0) {
        *result = notANumber();
        return NSCalculationDivideByZero;
    }
    if (a.mantissa == 0) {
        *result = NSDecimal();
        return NSCalculationNoError;
    }
    const bool negative = a.negative != b.negative;
    // Exact when b divides a; otherwise scale a so that the quotient has two digits beyond the 38 kept
    // ones, and let the remainder decide the rounding as the sticky rest.
    if (a.mantissa % b.mantissa == 0)
        return finish(result, negative, a.mantissa / b.mantissa, int64_t(a.exponent) - b.exponent, roundingMode);
    // Scales the dividend so the quotient has 40 or more digits. For example, 1/3 uses scale 40,
    // giving a 40-digit quotient of threes with remainder 1. finishWide drops two of those digits
    // and returns 38 threes at exponent -38, flagged as inexact.
    const int scale = std::max(0, kMaxDigits + 2 + digitCount(b.mantissa) - digitCount(a.mantissa));
    Wide dividend(a.mantissa);
    dividend.mulPow10(scale);
    Wide quotient, remainder;
    Wide::divide(dividend, Wide(b.mantissa), &quotient, &remainder);
    return finishWide(result, negative, quotient, int64_t(a.exponent) - b.exponent - scale, !remainder.isZero(),
                      roundingMode);
}

std::string NSDecimalString(const NSDecimal* dcm, std::string_view localeIdentifier)
{
    if (isNaN(*dcm)) return "NaN";
    Parts p = unpack(*dcm);
    if (p.mantissa == 0) return "0";
    std::string digits;
    for (u128 m = p.mantissa; m != 0; m /= 10) digits.push_back(char('0' + int(m % 10)));
    std::reverse(digits.begin(), digits.end());
    std::string text = p.negative ? "-" : "";
    // No exponent notation is used: 5e3 prints as "5000".
    if (p.exponent >= 0) {
        text += digits;
        text.append(size_t(p.exponent), '0');
        return text;
    }
    const std::string separator = decimalSeparator(localeIdentifier);
    // For example, 12345e-7 gives point -2, so the text is "0." followed by "00" and "12345",
    // which is 0.0012345.
    const int point = int(digits.size()) + p.exponent;   // digits before the separator
    if (point <= 0) {
        text += "0";
        text += separator;
        text.append(size_t(-point), '0');
        text += digits;
    } else {
        text += digits.substr(0, size_t(point));
        text += separator;
        text += digits.substr(size_t(point));
    }
    return text;
}

bool NSDecimalFromString(std::string_view text, NSDecimal* result, std::string_view localeIdentifier,
                         size_t* consumed)
{
    return scanDecimal(text, decimalSeparator(localeIdentifier), result, consumed);
}

NSDecimal NSDecimalFromInt64(int64_t value)
{
    NSDecimal d;
    const bool negative = value < 0;
    // Negating value + 1 before adding one avoids overflow for INT64_MIN.
    const u128 magnitude = negative ? u128(-(value + 1)) + 1 : u128(value);
    finish(&d, negative, magnitude, 0, NSRoundBankers);
    return d;
}

NSDecimal NSDecimalFromUInt64(uint64_t value)
{
    NSDecimal d;
    finish(&d, false, value, 0, NSRoundBankers);
    return d;
}

NSDecimal NSDecimalFromDouble(double value)
{
    if (!std::isfinite(value)) return notANumber();
    if (value == 0) return NSDecimal();
    char buffer[64];
    // to_chars gives the shortest text that reads back as the same double, so 0.1 becomes "0.1"
    // and then 1e-1, not the binary expansion. The '.' separator matches to_chars regardless of
    // locale.
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    NSDecimal d;
    scanDecimal(std::string_view(buffer, size_t(r.ptr - buffer)), ".", &d, nullptr);
    return d;
}

NSDecimal NSDecimalFromFloat(float value)
{
    if (!std::isfinite(value)) return notANumber();
    if (value == 0) return NSDecimal();
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    NSDecimal d;
    scanDecimal(std::string_view(buffer, size_t(r.ptr - buffer)), ".", &d, nullptr);
    return d;
}

double NSDecimalDoubleValue(const NSDecimal* dcm) { return floatingValue<double>(dcm); }

float NSDecimalFloatValue(const NSDecimal* dcm) { return floatingValue<float>(dcm); }

int64_t NSDecimalInt64Value(const NSDecimal* dcm)
{
    if (isNaN(*dcm)) return 0;
    Parts p = unpack(*dcm);
    bool saturated;
    uint64_t magnitude = truncatedMagnitude(p, &saturated);
    // A magnitude beyond the int64 range saturates to INT64_MIN or INT64_MAX. A magnitude of
    // exactly 2^63 is the true INT64_MIN.
    if (p.negative) return magnitude > uint64_t(INT64_MAX) ? INT64_MIN : -int64_t(magnitude);
    return magnitude > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(magnitude);
}

uint64_t NSDecimalUInt64Value(const NSDecimal* dcm)
{
    if (isNaN(*dcm)) return 0;
    Parts p = unpack(*dcm);
    if (p.negative) return uint64_t(NSDecimalInt64Value(dcm));
    bool saturated;
    return truncatedMagnitude(p, &saturated);
}
