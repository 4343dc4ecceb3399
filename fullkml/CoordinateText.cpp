#include "fullkml/CoordinateText.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// x, y and z with their commas, CR and LF.
constexpr std::size_t kMaxLine = 3 * kCoordinateMaxChars + 4;
// Lines gather in a buffer of this size before they join the output: one append per batch.
constexpr std::size_t kBatch = 16384;

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// Every power above is exact in a double.
constexpr int kMaxExactPower = 22;
// Scaled values stay below 2^51: there an integer is exact and has at most one neighbour
// within half an ulp of the value, so the rounding below finds the only candidate.
constexpr int kScaledBits = 51;

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the digits digits of value (leading zeros included) ending at end.
void WriteDigitsBackwards(std::uint64_t value, int digits, char* end) {
    for (; digits >= 2; digits -= 2) {
        end -= 2;
        std::memcpy(end, kDigitPairs + 2 * (value % 100), 2);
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

std::uint64_t DigitPair(std::uint32_t value) {
    std::uint16_t pair = 0;
    std::memcpy(&pair, kDigitPairs + 2 * value, 2);
    return pair;
}

// The eight digit characters of value (below 10^8) as the bytes of a word in memory order,
// built in a register: the digits are stored once, and the search for trailing zeros below
// reads the word instead of loading what was just stored.
std::uint64_t EightDigits(std::uint32_t value) {
    const std::uint32_t high = value / 10000;
    const std::uint32_t low = value % 10000;
    const std::uint64_t pairs[4] = {DigitPair(high / 100), DigitPair(high % 100),
                                    DigitPair(low / 100), DigitPair(low % 100)};
    if constexpr (std::endian::native == std::endian::little) {
        return pairs[0] | pairs[1] << 16 | pairs[2] << 32 | pairs[3] << 48;
    } else {
        return pairs[0] << 48 | pairs[1] << 32 | pairs[2] << 16 | pairs[3];
    }
}

// How many of the 8 digits in word (as EightDigits gives them) remain without their trailing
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
    const int integerDigits = DigitCount(integer);
    out += integerDigits;
    WriteDigitsBackwards(integer, integerDigits, out);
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
    const std::uint64_t first = EightDigits(static_cast<std::uint32_t>(aligned / 100000000));
    std::memcpy(digits, &first, 8);
    const auto low = static_cast<std::uint32_t>(aligned % 100000000);
    if (low == 0) {
        return digits + SignificantDigits(first);  // most stored coordinates end here
    }
    const std::uint64_t second = EightDigits(low);
    std::memcpy(digits + 8, &second, 8);
    return digits + 8 + SignificantDigits(second);
}

__extension__ typedef unsigned __int128 Uint128;

// The exact arithmetic below holds for decimals up to 10^19 (a 64-bit power) and binary
// exponents whose products stay within 128 bits.
constexpr int kMaxExactDecimals = 19;
constexpr int kMaxExactShift = 69;
// 17 significant digits read back as any double.
constexpr std::uint64_t kSeventeenDigits = 100000000000000000;

// mantissa * 10^decimals / 2^shift rounded to an integer, ties to even: the value with that
// many decimals, rounded as printf rounds the exact binary value. The product must fit.
Uint128 RoundScaled(std::uint64_t mantissa, int shift, std::uint64_t power) {
    const Uint128 product = Uint128{mantissa} * power;
    const Uint128 scaled = product >> shift;
    const Uint128 remainder = product - (scaled << shift);
    const Uint128 half = Uint128{1} << (shift - 1);
    return scaled + ((remainder > half) | ((remainder == half) & ((scaled & 1) != 0)));
}

// The shortest text of a magnitude of 16 or 17 significant digits, with at least
// firstDecimals decimals, in exact integer arithmetic: for each number of decimals, the value
// rounded to them (ties to even, the closest such decimal), taken if it reads back as the
// value. Null when the numbers would not fit (or the value is a power of two, whose interval
// is lopsided and may take a decimal other than the closest).
char* FormatLongExactly(double magnitude, int firstDecimals, char* out) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(magnitude);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const std::uint64_t mantissa = fraction | (std::uint64_t{1} << 52);
    const int shift = 1075 - static_cast<int>(bits >> 52);  // magnitude = mantissa / 2^shift
    if (fraction == 0 || shift < 1 || shift > kMaxExactShift) {
        return nullptr;
    }
    for (int decimals = firstDecimals; decimals <= kMaxExactDecimals; ++decimals) {
        const std::uint64_t power = kIntegerPowersOfTen[decimals];
        const Uint128 scaled = RoundScaled(mantissa, shift, power);
        if (scaled >= kSeventeenDigits) {
            return nullptr;
        }
        // scaled / 10^decimals against mantissa / 2^shift, both times 2^(shift + 1) * 10^d:
        // within half an ulp, the boundary itself only for an even mantissa (ties to even).
        const Uint128 candidate = scaled << (shift + 1);
        const Uint128 value = Uint128{mantissa} * power * 2;
        const Uint128 distance = candidate > value ? candidate - value : value - candidate;
        if (distance < power || (distance == power && (mantissa & 1) == 0)) {
            // The integer part is the value's: another integer between them would be a
            // shorter text that reads back, found before.
            const auto integer = static_cast<std::uint64_t>(magnitude);
            if (decimals <= 16) {
                return WriteScaled(integer, static_cast<std::uint64_t>(scaled), decimals, out);
            }
            const std::uint64_t decimalsValue =
                static_cast<std::uint64_t>(scaled) - integer * power;
            const int integerDigits = DigitCount(integer);
            out += integerDigits;
            WriteDigitsBackwards(integer, integerDigits, out);
            *out++ = '.';
            WriteDigitsBackwards(decimalsValue, decimals, out + decimals);
            char* end = out + decimals;
            while (end[-1] == '0') {
                --end;
            }
            return end;
        }
    }
    return nullptr;
}

// The shortest text of a finite magnitude: quickly in doubles when it has few enough digits
// (about 15 significant), else exactly in integers; null when neither applies. A decimal with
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
        return FormatLongExactly(magnitude, decimals + 1, out);
    }
    // Truncation is exact: the value is a decimal of these many decimals, below 2^51.
    return WriteScaled(static_cast<std::uint64_t>(magnitude), static_cast<std::uint64_t>(rounded),
                       decimals, out);
}

char* FormatShortest(double value, char* out) {
    if (std::signbit(value) && !std::isnan(value)) {
        *out++ = '-';
        value = -value;
    }
    if (value == 0.0) {
        *out = '0';
        return out + 1;
    }
    if (char* end = FormatShortestQuickly(value, out)) {
        return end;
    }
    return std::to_chars(out, out + kCoordinateMaxChars - 1, value, std::chars_format::fixed).ptr;
}

int DecimalsIn(const char* begin, const char* end) {
    const void* point = std::memchr(begin, '.', static_cast<std::size_t>(end - begin));
    return point == nullptr ? 0 : static_cast<int>(end - static_cast<const char*>(point) - 1);
}

// The value rounded to decimals as printf rounds it (the exact binary value), trailing zeros
// and a bare full stop dropped. In integers where the numbers fit (normal magnitudes below
// 2^52 that keep below 2^64 with their decimals), else through the standard library.
char* FormatRounded(double value, int decimals, char* out) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    const int shift = 1075 - static_cast<int>((bits >> 52) & 0x7FF);
    constexpr int kMaxRoundingShift = 120;  // the product of up to 107 bits, shifted in 128
    if ((bits >> 52 & 0x7FF) != 0 && shift >= 1 && shift <= kMaxRoundingShift && decimals <= 16) {
        const std::uint64_t mantissa =
            (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
        const std::uint64_t power = kIntegerPowersOfTen[decimals];
        const Uint128 scaled = RoundScaled(mantissa, shift, power);
        if (scaled <= ~std::uint64_t{0}) {
            if ((bits >> 63) != 0) {
                *out++ = '-';
            }
            // Rounding up may carry into the integer part.
            auto integer = static_cast<std::uint64_t>(std::fabs(value));
            const auto whole = static_cast<std::uint64_t>(scaled);
            integer += whole - integer * power >= power;
            return WriteScaled(integer, whole, decimals, out);
        }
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
    std::memcpy(out, "\r\n", 2);
    return out + 2;
}

}  // namespace

char* FormatCoordinate(double value, CoordinateFormat format, char* out) noexcept {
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
