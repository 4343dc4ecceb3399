#include "kml/FixedDecimal.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "kml/DigitWords.h"

namespace kml {

namespace {

__extension__ typedef unsigned __int128 Uint128;

constexpr int kExponentBias = 1075;  // 1023 plus the 52 fraction bits
constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << 52) - 1;
constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << 52;
constexpr std::uint64_t kMillion = 1000000;
// Values below 2^40 have a millionfold of at most 2^60, which the fast path keeps in 64 bits.
constexpr int kFastPathMaxBiasedExponent = 1023 + 39;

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

constexpr std::uint32_t kHundredMillion = 100000000;

constexpr std::uint32_t kTenThousand = 10000;

// The integer (below 2^40), a full stop and the six decimals, each group of digits stored as
// one word: no loop, and no branch on the number of digits.
char* WriteFixedSix(std::uint64_t integer, std::uint64_t millionths, char* out) {
    if (integer < kTenThousand) {
        out = WriteShortLeadingDigits(static_cast<std::uint32_t>(integer), out);
    } else if (integer < kHundredMillion) {
        out = WriteLeadingDigits(static_cast<std::uint32_t>(integer), out);
    } else {
        out = WriteLeadingDigits(static_cast<std::uint32_t>(integer / kHundredMillion), out);
        const std::uint64_t low =
            EightDigitWord(static_cast<std::uint32_t>(integer % kHundredMillion));
        std::memcpy(out, &low, 8);
        out += 8;
    }
    *out = '.';
    // Six decimals and two zero bytes after them, which the next text overwrites (the caller's
    // room holds them).
    const std::uint64_t decimals = SixDigitWord(static_cast<std::uint32_t>(millionths));
    std::memcpy(out + 1, &decimals, 8);
    return out + 7;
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
    // Also for -0.0 and for values that round to zero, as printf writes it; without a branch,
    // as the signs of coordinates come in no order a branch could predict.
    *out = '-';
    out += static_cast<int>(negative);
    const Rounded rounded = RoundToMillionths(biasedExponent, fraction);
    return WriteFixedSix(rounded.integer, rounded.millionths, out);
}

}  // namespace kml
