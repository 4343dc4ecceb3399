/*
 * Interprets single field texts, and tells number fields by their type letter and decimals.
 * Unusable text gives nullopt rather than false or 0, so callers can tell it from a real value.
 */
#include "dbf/FieldValues.h"

#include <charconv>
#include <cmath>

namespace dbf {

std::optional<bool> LogicalValue(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    switch (text.front()) {
        case 'T':
        case 't':
        case 'Y':
        case 'y':
            return true;
        case 'F':
        case 'f':
        case 'N':
        case 'n':
            return false;
        default:
            return std::nullopt;
    }
}

std::optional<double> FieldNumber(std::string_view text) {
    // from_chars accepts a minus sign but no plus.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check rejects "12abc", of which from_chars would read 12. It also parses "inf" and
    // "nan", hence isfinite.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

bool IsNumberField(const DbfFieldInfo& field) {
    return field.nativeType == 'N' || field.nativeType == 'F';
}

bool IsWholeNumberField(const DbfFieldInfo& field) {
    return IsNumberField(field) && field.decimals == 0;
}

}  // namespace dbf
