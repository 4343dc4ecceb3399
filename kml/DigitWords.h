#pragma once
// Decimal digits built in a register, eight at a time, with multiplications and shifts only:
// the number formatters store a whole word of digit characters at once.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kml {

// "00" to "99": each pair of digits is one load.
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline std::uint64_t DigitPair(std::uint32_t value) {
    std::uint16_t pair = 0;
    std::memcpy(&pair, kDigitPairs + std::size_t{2} * value, 2);
    return pair;
}

// The eight digit characters of value (below 10^8, leading zeros included) as the bytes of a
// word in memory order: stored with one memcpy, the first digit comes first. Four pairs from a
// 17.47 fixed-point quotient by 10^6, each next pair the fraction left times 100: the
// reciprocal's excess, below 5 * 10^-15 of a unit of the quotient for any such value, grows to
// below 0.5 at the last pair, so no pair rounds up.
inline std::uint64_t EightDigitWord(std::uint32_t value) {
    constexpr int kBits = 47;
    constexpr std::uint64_t kMask = (std::uint64_t{1} << kBits) - 1;
    constexpr std::uint64_t kReciprocal = (std::uint64_t{1} << kBits) / 1000000 + 1;
    const std::uint64_t quotient = value * kReciprocal;
    const std::uint64_t second = (quotient & kMask) * 100;
    const std::uint64_t third = (second & kMask) * 100;
    const std::uint64_t fourth = (third & kMask) * 100;
    const std::uint64_t pairs[4] = {DigitPair(static_cast<std::uint32_t>(quotient >> kBits)),
                                    DigitPair(static_cast<std::uint32_t>(second >> kBits)),
                                    DigitPair(static_cast<std::uint32_t>(third >> kBits)),
                                    DigitPair(static_cast<std::uint32_t>(fourth >> kBits))};
    if constexpr (std::endian::native == std::endian::little) {
        return pairs[0] | pairs[1] << 16 | pairs[2] << 32 | pairs[3] << 48;
    } else {
        return pairs[0] << 48 | pairs[1] << 32 | pairs[2] << 16 | pairs[3];
    }
}

// The four digit characters of value (below 10^4), as EightDigitWord gives eight: the first
// pair is the integer part of a 32.32 fixed-point quotient by 100, the second that quotient's
// fraction times 100. The reciprocal is rounded up by less than 10^-9 of the quotient, too
// little to reach the next integer below 10^4.
inline std::uint32_t FourDigitWord(std::uint32_t value) {
    constexpr std::uint64_t kReciprocal = (std::uint64_t{1} << 32) / 100 + 1;
    const std::uint64_t quotient = value * kReciprocal;
    const auto first = static_cast<std::uint32_t>(quotient >> 32);
    const auto second = static_cast<std::uint32_t>(((quotient & 0xFFFFFFFF) * 100) >> 32);
    const auto pairs = static_cast<std::uint32_t>(DigitPair(first));
    const auto next = static_cast<std::uint32_t>(DigitPair(second));
    if constexpr (std::endian::native == std::endian::little) {
        return pairs | next << 16;
    } else {
        return pairs << 16 | next;
    }
}

// The six digit characters of value (below 10^6) in the first six bytes of a word in memory
// order, the other two zero: three pairs from a 24.40 fixed-point quotient by 10^4, each next
// pair the fraction left times 100. The reciprocal's excess, below 2 * 10^-7 of a unit of the
// quotient, grows to below 10^-2 at the last pair: no pair rounds up.
inline std::uint64_t SixDigitWord(std::uint32_t value) {
    constexpr int kBits = 40;
    constexpr std::uint64_t kMask = (std::uint64_t{1} << kBits) - 1;
    constexpr std::uint64_t kReciprocal = (std::uint64_t{1} << kBits) / 10000 + 1;
    const std::uint64_t quotient = value * kReciprocal;
    const std::uint64_t middle = (quotient & kMask) * 100;
    const std::uint64_t last = (middle & kMask) * 100;
    const std::uint64_t pairs[3] = {DigitPair(static_cast<std::uint32_t>(quotient >> kBits)),
                                    DigitPair(static_cast<std::uint32_t>(middle >> kBits)),
                                    DigitPair(static_cast<std::uint32_t>(last >> kBits))};
    if constexpr (std::endian::native == std::endian::little) {
        return pairs[0] | pairs[1] << 16 | pairs[2] << 32;
    } else {
        return pairs[0] << 48 | pairs[1] << 32 | pairs[2] << 16;
    }
}

// How many of the word's leading digits are zeros (0 to 8).
inline int LeadingZeroDigits(std::uint64_t word) {
    const std::uint64_t nonZero = word ^ 0x3030303030303030;  // a non-zero byte: not a '0'
    if (nonZero == 0) {
        return 8;
    }
    if constexpr (std::endian::native == std::endian::little) {
        return std::countr_zero(nonZero) / 8;
    } else {
        return std::countl_zero(nonZero) / 8;
    }
}

// The same for a word of four digits.
inline int LeadingZeroDigits(std::uint32_t word) {
    const std::uint32_t nonZero = word ^ 0x30303030;
    if (nonZero == 0) {
        return 4;
    }
    if constexpr (std::endian::native == std::endian::little) {
        return std::countr_zero(nonZero) / 8;
    } else {
        return std::countl_zero(nonZero) / 8;
    }
}

// The digits of value (below 10^8) without its leading zeros, one digit at least; writes 8
// bytes at out whatever the length.
inline char* WriteLeadingDigits(std::uint32_t value, char* out) {
    const std::uint64_t word = EightDigitWord(value);
    const int zeros = std::min(LeadingZeroDigits(word), 7);
    const std::uint64_t digits =
        std::endian::native == std::endian::little ? word >> (8 * zeros) : word << (8 * zeros);
    std::memcpy(out, &digits, 8);
    return out + 8 - zeros;
}

// The same for a value below 10^4 (the integer part of every degree), in 4 bytes.
inline char* WriteShortLeadingDigits(std::uint32_t value, char* out) {
    const std::uint32_t word = FourDigitWord(value);
    const int zeros = std::min(LeadingZeroDigits(word), 3);
    const std::uint32_t digits =
        std::endian::native == std::endian::little ? word >> (8 * zeros) : word << (8 * zeros);
    std::memcpy(out, &digits, 4);
    return out + 4 - zeros;
}

}  // namespace kml
