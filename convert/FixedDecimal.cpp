#include "convert/FixedDecimal.h"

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

// The magnitude times one million, rounded to the nearest integer with ties to even, as the
// C library rounds the exact binary value. Needs a biased exponent of at most the fast-path
// limit, so the shift below is at least 7.
std::uint64_t RoundedMillionths(int biasedExponent, std::uint64_t fraction) {
    const std::uint64_t mantissa = biasedExponent == 0 ? fraction : (fraction | kHiddenBit);
    const int exponent = biasedExponent == 0 ? 1 - kExponentBias : biasedExponent - kExponentBias;
    // value * 10^6 = mantissa * 5^6 * 2^(exponent + 6), and mantissa * 5^6 < 2^67.
    const int shift = -(exponent + 6);
    if (shift >= 68) {
        return 0;  // below half a millionth
    }
    const Uint128 scaled = Uint128{mantissa} * 15625u;
    const Uint128 quotient = scaled >> shift;
    const Uint128 remainder = scaled - (quotient << shift);
    const Uint128 half = Uint128{1} << (shift - 1);
    std::uint64_t rounded = static_cast<std::uint64_t>(quotient);
    if (remainder > half || (remainder == half && (rounded & 1) != 0)) {
        ++rounded;
    }
    return rounded;
}

char* WriteUnsigned(std::uint64_t value, char* out) {
    char digits[20];
    char* start = digits + sizeof digits;
    while (value >= 100) {
        start -= 2;
        std::memcpy(start, kDigitPairs + 2 * (value % 100), 2);
        value /= 100;
    }
    if (value >= 10) {
        start -= 2;
        std::memcpy(start, kDigitPairs + 2 * value, 2);
    } else {
        *--start = static_cast<char>('0' + value);
    }
    return CopyText(start, static_cast<std::size_t>(digits + sizeof digits - start), out);
}

char* WriteSixDecimals(std::uint64_t millionths, char* out) {
    *out++ = '.';
    std::memcpy(out, kDigitPairs + 2 * (millionths / 10000), 2);
    std::memcpy(out + 2, kDigitPairs + 2 * (millionths / 100 % 100), 2);
    std::memcpy(out + 4, kDigitPairs + 2 * (millionths % 100), 2);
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
    const std::uint64_t millionths = RoundedMillionths(biasedExponent, fraction);
    out = WriteUnsigned(millionths / kMillion, out);
    return WriteSixDecimals(millionths % kMillion, out);
}
