#include "fullkml/CoordinateText.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <fmt/format.h>

#include "kml/DigitWords.h"

namespace fullkml {

namespace {

// x, y and z with their commas, CR and LF.
constexpr std::size_t kMaxLine = 3 * kCoordinateMaxChars + 4;
// Lines gather in a buffer of this size before they join the output: one append per batch.
constexpr std::size_t kBatch = 16384;

// Writes the digits digits of value (leading zeros included) ending at end.
void WriteDigitsBackwards(std::uint64_t value, int digits, char* end) {
    for (; digits >= 2; digits -= 2) {
        end -= 2;
        std::memcpy(end, kml::kDigitPairs + 2 * (value % 100), 2);
        value /= 100;
    }
    if (digits == 1) {
        end[-1] = static_cast<char>('0' + value % 10);
    }
}

constexpr std::uint64_t kIntegerPowersOfTen[] = {1,
                                                 10,
                                                 100,
                                                 1000,
                                                 10000,
                                                 100000,
                                                 1000000,
                                                 10000000,
                                                 100000000,
                                                 1000000000,
                                                 10000000000,
                                                 100000000000,
                                                 1000000000000,
                                                 10000000000000,
                                                 100000000000000,
                                                 1000000000000000,
                                                 10000000000000000,
                                                 100000000000000000,
                                                 1000000000000000000,
                                                 10000000000000000000u};

// From the bit length: 1233 / 4096 is just above log10(2), so the estimate is exact or one
// too many. value is below 10^16.
int DigitCount(std::uint64_t value) {
    const std::uint64_t nonZero = value | 1;
    const int estimate = ((64 - std::countl_zero(nonZero)) * 1233 >> 12) + 1;
    return estimate - (nonZero < kIntegerPowersOfTen[estimate - 1]);
}

// How many of the 8 digits in word (as EightDigitWord gives them) remain without their trailing
// zeros; 0 when all are zeros. Without a loop: how many zeros follow varies from one
// coordinate to the next, and a branch on it would be mispredicted.
int SignificantDigits(std::uint64_t word) {
    constexpr std::uint64_t kZeros = 0x3030303030303030;
    const std::uint64_t nonZero = word ^ kZeros;  // a non-zero byte: a digit other than 0
    if constexpr (std::endian::native == std::endian::little) {
        return nonZero == 0 ? 0 : 8 - std::countl_zero(nonZero) / 8;
    } else {
        return nonZero == 0 ? 0 : 8 - std::countr_zero(nonZero) / 8;
    }
}

// scaled / 10^decimals in fixed notation, trailing zeros of the decimals dropped. integer is
// the integer part, taken from the double to spare a division by a power known only here;
// with more than 16 decimals it is 0 and scaled below 10^16.
char* WriteScaled(std::uint64_t integer, std::uint64_t scaled, int decimals, char* out) {
    const std::uint64_t fraction = scaled - integer * kIntegerPowersOfTen[std::min(decimals, 16)];
    if (integer < 10000) {
        out = kml::WriteShortLeadingDigits(static_cast<std::uint32_t>(integer), out);
    } else if (integer < 100000000) {
        out = kml::WriteLeadingDigits(static_cast<std::uint32_t>(integer), out);
    } else {
        const int integerDigits = DigitCount(integer);
        out += integerDigits;
        WriteDigitsBackwards(integer, integerDigits, out);
    }
    if (fraction == 0) {
        return out;
    }
    *out++ = '.';
    // Up to 16 decimals are written as 16 digits, left-aligned, and cut to their number; more
    // (a small value) start with zeros.
    char* digits = out;
    if (decimals > 16) {
        std::memset(out, '0', static_cast<std::size_t>(decimals - 16));
        digits += decimals - 16;
    }
    const std::uint64_t aligned =
        decimals < 16 ? fraction * kIntegerPowersOfTen[16 - decimals] : fraction;
    const std::uint64_t first =
        kml::EightDigitWord(static_cast<std::uint32_t>(aligned / 100000000));
    std::memcpy(digits, &first, 8);
    const auto low = static_cast<std::uint32_t>(aligned % 100000000);
    if (low == 0) {
        return digits + SignificantDigits(first);  // most stored coordinates end here
    }
    const std::uint64_t second = kml::EightDigitWord(low);
    std::memcpy(digits + 8, &second, 8);
    return digits + 8 + SignificantDigits(second);
}

__extension__ typedef unsigned __int128 Uint128;

// mantissa * 10^decimals / 2^shift rounded to an integer, ties to even: the value with that
// many decimals, rounded as printf rounds the exact binary value. The product must fit.
Uint128 RoundScaled(std::uint64_t mantissa, int shift, std::uint64_t power) {
    const Uint128 product = Uint128{mantissa} * power;
    const Uint128 scaled = product >> shift;
    const Uint128 remainder = product - (scaled << shift);
    const Uint128 half = Uint128{1} << (shift - 1);
    return scaled + ((remainder > half) | ((remainder == half) & ((scaled & 1) != 0)));
}

// Below 2^53 every double's shortest digits, written in fixed notation, are the shortest fixed
// text: its integer digits are all significant. Above, the standard library writes a large
// integer's exact digits rather than the shortest digits followed by zeros.
constexpr double kShortestDigitsLimit = 9007199254740992.0;  // 2^53

// A magnitude below 1 whose shortest digits (significand, below 10^17) have more than 16
// decimals: "0.", the zeros and the digits, without trailing zeros.
char* WriteSmallDecimal(std::uint64_t significand, int decimals, char* out) {
    while (significand % 10 == 0) {  // the digits may come with a trailing zero
        significand /= 10;
        --decimals;
    }
    const int digits = DigitCount(significand);
    out[0] = '0';
    out[1] = '.';
    std::memset(out + 2, '0', static_cast<std::size_t>(decimals - digits));
    WriteDigitsBackwards(significand, digits, out + 2 + decimals);
    return out + 2 + decimals;
}

// The shortest text of a positive finite magnitude below 2^53: the shortest digits that read
// back, and of those the closest to the value, from fmt's Dragonbox.
char* FormatShortestDigits(double magnitude, char* out) {
    const auto decimal = fmt::detail::dragonbox::to_decimal(magnitude);
    const auto integer = static_cast<std::uint64_t>(magnitude);
    if (decimal.exponent >= 0) {
        // Below 2^53 an integer has no other within half an ulp: its digits are its own.
        return WriteScaled(integer, integer, 0, out);
    }
    if (decimal.exponent >= -16) {
        // The integer part is the value's: an integer between them would be a shorter text
        // that reads back.
        return WriteScaled(integer, decimal.significand, -decimal.exponent, out);
    }
    return WriteSmallDecimal(decimal.significand, -decimal.exponent, out);
}

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// Every power above is exact in a double.
constexpr int kMaxExactPower = 22;
// Scaled values stay below 2^51: there an integer is exact and has at most one neighbour
// within half an ulp of the value, so the rounding below finds the only candidate.
constexpr int kScaledBits = 51;

// The shortest text of a finite magnitude: quickly in doubles when it has few enough digits
// (about 15 significant, as most stored coordinates), else from its shortest digits; null for
// subnormals and magnitudes of 2^51 and more. A decimal with
// d decimals reads back as the value exactly when n / 10^d, both exact, divides to it; the
// candidate with the most decimals that keep n below 2^51 holds every shorter one, followed by
// zeros, so one division decides.
char* FormatShortestQuickly(double magnitude, char* out) {
    const auto biasedExponent =
        static_cast<int>((std::bit_cast<std::uint64_t>(magnitude) >> 52) & 0x7FF);
    if (biasedExponent == 0) {
        return nullptr;  // zero and subnormals
    }
    const int bits = biasedExponent - 1022;  // magnitude < 2^bits
    if (bits > kScaledBits) {
        return nullptr;
    }
    // 1233 / 4096 is just below log10(2): 10^decimals * 2^bits stays within 2^51.
    const int decimals = std::min((kScaledBits - bits) * 1233 >> 12, kMaxExactPower);
    const double power = kPowersOfTen[decimals];
    const double product = magnitude * power;
    // Rounds to the nearest integer (below 2^52, adding and removing 2^52 does exactly that).
    constexpr double kTwo52 = 4503599627370496.0;
    const double rounded = (product + kTwo52) - kTwo52;
    if (rounded / power != magnitude) {
        return FormatShortestDigits(magnitude, out);
    }
    // Truncation is exact: the value is a decimal of these many decimals, below 2^51.
    return WriteScaled(static_cast<std::uint64_t>(magnitude), static_cast<std::uint64_t>(rounded),
                       decimals, out);
}

char* FormatShortest(double value, char* out) {
    const bool negative = std::signbit(value) && !std::isnan(value);
    // Without a branch: the signs of coordinates come in no order a branch could predict.
    *out = '-';
    out += static_cast<int>(negative);
    const double magnitude = std::fabs(value);
    if (magnitude == 0.0) {
        *out = '0';
        return out + 1;
    }
    if (char* end = FormatShortestQuickly(magnitude, out)) {
        return end;
    }
    if (magnitude < kShortestDigitsLimit) {
        return FormatShortestDigits(magnitude, out);
    }
    // Large integers, and the non-finite values as the standard library spells them.
    return std::to_chars(out, out + kCoordinateMaxChars - 1, negative ? magnitude : value,
                         std::chars_format::fixed)
        .ptr;
}

int DecimalsIn(const char* begin, const char* end) {
    const void* point = std::memchr(begin, '.', static_cast<std::size_t>(end - begin));
    return point == nullptr ? 0 : static_cast<int>(end - static_cast<const char*>(point) - 1);
}

// The value rounded to decimals as printf rounds it (the exact binary value), trailing zeros
// and a bare full stop dropped. In integers where the numbers fit (normal magnitudes below
// 2^52 that keep below 2^64 with their decimals), else through the standard library.
// value * 10^decimals rounded to an integer, in integers; 2^64 or more when it does not fit in
// 64 bits or the arithmetic does not hold (subnormals, large magnitudes, more than 16 decimals).
Uint128 ScaledInIntegers(double value, int decimals) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    const int shift = 1075 - static_cast<int>((bits >> 52) & 0x7FF);
    constexpr int kMaxRoundingShift = 120;  // the product of up to 107 bits, shifted in 128
    if ((bits >> 52 & 0x7FF) == 0 || shift < 1 || shift > kMaxRoundingShift || decimals > 16) {
        return Uint128{1} << 64;
    }
    const std::uint64_t mantissa =
        (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    return RoundScaled(mantissa, shift, kIntegerPowersOfTen[decimals]);
}

// The text of scaled / 10^decimals with the value's sign, trailing zeros dropped.
char* WriteRounded(double value, std::uint64_t scaled, int decimals, char* out) {
    *out = '-';
    out += static_cast<int>(std::signbit(value));
    // Rounding up may carry into the integer part.
    const std::uint64_t power = kIntegerPowersOfTen[decimals];
    auto integer = static_cast<std::uint64_t>(std::fabs(value));
    integer += scaled - integer * power >= power;
    return WriteScaled(integer, scaled, decimals, out);
}

char* FormatRounded(double value, int decimals, char* out) {
    const Uint128 scaled = ScaledInIntegers(value, decimals);
    if (scaled <= ~std::uint64_t{0}) {
        return WriteRounded(value, static_cast<std::uint64_t>(scaled), decimals, out);
    }
    char* end =
        std::to_chars(out, out + kCoordinateMaxChars, value, std::chars_format::fixed, decimals)
            .ptr;
    if (decimals > 0) {
        while (end[-1] == '0') {
            --end;
        }
        if (end[-1] == '.') {
            --end;
        }
    }
    return end;
}

char* FormatLine(CoordinateFormat format, double x, double y, const double* z, char* out) {
    out = FormatCoordinate(x, format, out);
    *out++ = ',';
    out = FormatCoordinate(y, format, out);
    if (z != nullptr) {
        *out++ = ',';
        out = FormatCoordinate(*z, format, out);
    }
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result): a line end inside the text.
    std::memcpy(out, "\r\n", 2);
    return out + 2;
}

// The text of at most so many decimals without the shortest text, where the numbers tell it
// alone; null elsewhere. r, the value rounded to them, is the text when the shortest has more
// decimals. When an ulp of the value is below a unit of the last decimal, r is also the
// shortest text whenever that has at most so many decimals: no other decimal of so many is as
// close, or within half an ulp. Otherwise r still is the text when it does not read back as
// the value, as then none of so many decimals does, but for a power of two, whose interval is
// lopsided: a decimal farther on its long side may read back where r on its short side fails.
char* FormatAtMost(double value, int decimals, char* out) {
    constexpr std::uint64_t kExactInteger = std::uint64_t{1} << 53;
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    const Uint128 scaled = ScaledInIntegers(value, decimals);
    if (scaled > ~std::uint64_t{0}) {
        return nullptr;
    }
    const auto whole = static_cast<std::uint64_t>(scaled);
    const bool powerOfTwo = (bits & ((std::uint64_t{1} << 52) - 1)) == 0;
    const int shift = 1075 - static_cast<int>((bits >> 52) & 0x7FF);  // the ulp is 2^-shift
    const std::uint64_t power = kIntegerPowersOfTen[decimals];
    const bool unique = shift >= 64 || power < (std::uint64_t{1} << shift);
    if (unique && !powerOfTwo) {
        return WriteRounded(value, whole, decimals, out);
    }
    if (whole >= kExactInteger) {
        return nullptr;
    }
    // Both exact: the division rounds r / 10^decimals as reading its text would.
    const bool readsBack =
        static_cast<double>(whole) / static_cast<double>(power) == std::fabs(value);
    if (unique ? readsBack : !readsBack && !powerOfTwo) {
        return WriteRounded(value, whole, decimals, out);
    }
    return nullptr;
}

}  // namespace

char* FormatCoordinate(double value, CoordinateFormat format, char* out) noexcept {
    if (format.maxDecimals != CoordinateFormat::kShortest && std::isfinite(value)) {
        if (char* rounded = FormatAtMost(value, format.maxDecimals, out)) {
            return rounded;
        }
    }
    char* const end = FormatShortest(value, out);
    if (format.maxDecimals == CoordinateFormat::kShortest || !std::isfinite(value) ||
        DecimalsIn(out, end) <= format.maxDecimals) {
        return end;
    }
    return FormatRounded(value, format.maxDecimals, out);
}

void AppendCoordinateLines(CoordinateFormat format, const double* x, const double* y,
                           const double* z, int first, int count, bool reverse, std::string& out) {
    char buffer[kBatch + kMaxLine];
    char* end = buffer;
    const int step = reverse ? -1 : 1;
    for (int n = 0, i = first; n < count; ++n, i += step) {
        end = FormatLine(format, x[i], y[i], z != nullptr ? z + i : nullptr, end);
        if (end >= buffer + kBatch) {
            out.append(buffer, static_cast<std::size_t>(end - buffer));
            end = buffer;
        }
    }
    out.append(buffer, static_cast<std::size_t>(end - buffer));
}

}  // namespace fullkml
