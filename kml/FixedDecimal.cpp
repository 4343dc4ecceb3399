#include "kml/FixedDecimal.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace {

__extension__ typedef unsigned __int128 Uint128;

constexpr int kExponentBias = 1075;  // 1023 plus the 52 fraction bits
constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << 52) - 1;
constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << 52;
constexpr std::uint64_t kMillion = 1000000;
// Values below 2^40 have a millionfold of at most 2^60, which the fast path keeps in 64 bits.
constexpr int kFastPathMaxBiasedExponent = 1023 + 39;

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

char* CopyText(const char* text, std::size_t length, char* out) {
    std::memcpy(out, text, length);
    return out + length;
}

char* WriteNonFinite(bool negative, std::uint64_t fraction, char* out) {
    if (negative) {
        *out++ = '-';
    }
    return fraction != 0 ? CopyText("nan", 3, out) : CopyText("inf", 3, out);
}

// A finite magnitude below 2^40, rounded to six decimals.
struct Rounded {
    std::uint64_t integer;
    std::uint64_t millionths;  // below one million
};

// Rounds a fraction of fractionBits binary digits (below 2^51, so that a millionfold of it
// fits in 64 bits before the shift) to millionths, to nearest with ties to even as the C
// library rounds the exact binary value. Gives one million when it rounds up to the next
// integer.
std::uint64_t RoundFraction(std::uint64_t fraction, int fractionBits) {
    // fraction / 2^bits * 10^6 = fraction * 5^6 / 2^(bits - 6)
    const std::uint64_t scaled = fraction * 15625u;
    const int shift = fractionBits - 6;
    const std::uint64_t quotient = scaled >> shift;
    const std::uint64_t remainder = scaled & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    // Without branches: which way a coordinate rounds is as good as random.
    const bool up = (remainder > half) | ((remainder == half) & ((quotient & 1) != 0));
    return quotient + static_cast<std::uint64_t>(up);
}

// Small magnitudes, below 4, whose fraction has too many binary digits for RoundFraction.
std::uint64_t RoundSmallToMillionths(std::uint64_t mantissa, int fractionBits) {
    if (fractionBits >= 74) {
        return 0;  // below 2^-21, well under half a millionth
    }
    const Uint128 scaled = Uint128{mantissa} * 15625u;
    const int shift = fractionBits - 6;
    const Uint128 quotient = scaled >> shift;
    const Uint128 remainder = scaled - (quotient << shift);
    const Uint128 half = Uint128{1} << (shift - 1);
    const bool up = (remainder > half) | ((remainder == half) & ((quotient & 1) != 0));
    return static_cast<std::uint64_t>(quotient) + static_cast<std::uint64_t>(up);
}

// Needs a biased exponent of at most the fast-path limit, so that at least 13 binary digits
// lie after the point.
Rounded RoundToMillionths(int biasedExponent, std::uint64_t fraction) {
    const std::uint64_t mantissa = biasedExponent == 0 ? fraction : (fraction | kHiddenBit);
    const int fractionBits =
        biasedExponent == 0 ? kExponentBias - 1 : kExponentBias - biasedExponent;
    if (fractionBits > 50) {
        const std::uint64_t millionths = RoundSmallToMillionths(mantissa, fractionBits);
        return {millionths / kMillion, millionths % kMillion};
    }
    const std::uint64_t integer = mantissa >> fractionBits;
    const std::uint64_t millionths =
        RoundFraction(mantissa & ((std::uint64_t{1} << fractionBits) - 1), fractionBits);
    const bool carry = millionths == kMillion;
    return {integer + carry, carry ? 0 : millionths};
}

constexpr std::uint64_t kPowersOfTen[] = {
    1,        10,        100,        1000,        10000,        100000,        1000000,
    10000000, 100000000, 1000000000, 10000000000, 100000000000, 1000000000000, 10000000000000};

// From the bit length: 1233 / 4096 is just above log10(2), so the estimate is exact or one
// too many. value is below 2^40.
int DigitCount(std::uint64_t value) {
    // Zero counts as one, which has the same digit count; the powers above 1 are even, so
    // setting the lowest bit changes no other comparison.
    const std::uint64_t nonZero = value | 1;
    const int estimate = ((64 - std::countl_zero(nonZero)) * 1233 >> 12) + 1;
    return estimate - (nonZero < kPowersOfTen[estimate - 1]);
}

char* WriteUnsigned(std::uint64_t value, char* out) {
    char* const end = out + DigitCount(value);
    char* cursor = end;
    while (value >= 100) {
        cursor -= 2;
        std::memcpy(cursor, kDigitPairs + 2 * (value % 100), 2);
        value /= 100;
    }
    if (value >= 10) {
        std::memcpy(cursor - 2, kDigitPairs + 2 * value, 2);
    } else {
        cursor[-1] = static_cast<char>('0' + value);
    }
    return end;
}

char* WriteSixDecimals(std::uint64_t millionths, char* out) {
    const auto m = static_cast<std::uint32_t>(millionths);
    *out++ = '.';
    std::memcpy(out, kDigitPairs + std::size_t{2} * (m / 10000), 2);
    std::memcpy(out + 2, kDigitPairs + std::size_t{2} * (m / 100 % 100), 2);
    std::memcpy(out + 4, kDigitPairs + std::size_t{2} * (m % 100), 2);
    return out + 6;
}

}  // namespace

char* FormatFixed6(double value, char* out) noexcept {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const int biasedExponent = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & kFractionMask;
    if (biasedExponent == 0x7FF) {
        return WriteNonFinite(negative, fraction, out);
    }
    if (biasedExponent > kFastPathMaxBiasedExponent) {
        // Exact in libstdc++ and independent of the locale; only rare huge values come here.
        return std::to_chars(out, out + kFixed6MaxChars, value, std::chars_format::fixed, 6).ptr;
    }
    if (negative) {
        *out++ = '-';  // also for -0.0 and for values that round to zero, as printf writes it
    }
    const Rounded rounded = RoundToMillionths(biasedExponent, fraction);
    out = WriteUnsigned(rounded.integer, out);
    return WriteSixDecimals(rounded.millionths, out);
}
