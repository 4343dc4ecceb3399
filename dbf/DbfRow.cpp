/*
 * Cuts a raw dBASE row into field texts and tidies them. ReadDbfFields works out once where each
 * field starts, and DbfFieldText uses those offsets on any row of that table. TrimmedNumberText
 * and IsDbfNull then work on the text it returns. The texts are views into the row, so they last
 * only as long as its bytes.
 */
#include "dbf/DbfRow.h"

#include <algorithm>

namespace dbf {

std::vector<DbfFieldInfo> ReadDbfFields(DBFHandle hDBF) {
    std::vector<DbfFieldInfo> fields;
    const int count = DBFGetFieldCount(hDBF);
    int offset = 1;  // after the deletion flag
    for (int i = 0; i < count; ++i) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        DbfFieldInfo field{};
        field.type = DBFGetFieldInfo(hDBF, i, name, &field.width, &field.decimals);
        field.name = name;
        field.nativeType = DBFGetNativeFieldType(hDBF, i);
        field.offset = offset;
        // Fields lie back to back: widths 10 and 5 start at offsets 1 and 11. A negative width
        // must not move the next field backwards.
        offset += std::max(field.width, 0);
        fields.push_back(std::move(field));
    }
    return fields;
}

std::string_view DbfFieldText(std::string_view row, const DbfFieldInfo& field) {
    // The signs are checked before the casts, since a negative int would turn into a huge size_t.
    if (field.offset < 0 || field.width <= 0 ||
        static_cast<std::size_t>(field.offset) + static_cast<std::size_t>(field.width) >
            row.size()) {
        return {};
    }
    std::string_view text =
        row.substr(static_cast<std::size_t>(field.offset), static_cast<std::size_t>(field.width));
    text = text.substr(0, text.find('\0'));
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// True when text is a sign or none, digits, and a point with digits or none, with a digit.
bool IsPlainDecimal(std::string_view text) {
    std::size_t at = !text.empty() && (text.front() == '-' || text.front() == '+') ? 1 : 0;
    bool digit = false;
    bool point = false;
    for (; at < text.size(); ++at) {
        if (IsDigit(text[at])) {
            digit = true;
        } else if (text[at] == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    // Without this, "", "-" and "." would pass as numbers.
    return digit;
}

}  // namespace

// Works by narrowing a view: "-007.50" loses its last zero, then the two leading ones, which
// leaves "7.5". The sign is no longer next to it, so "-7.5" is built in scratch and holds only
// until scratch changes.
std::string_view TrimmedNumberText(std::string_view text, std::string& scratch) {
    if (!IsPlainDecimal(text)) {
        return text;
    }
    const bool hasSign = text.front() == '-' || text.front() == '+';
    std::string_view digits = hasSign ? text.substr(1) : text;
    // Trailing zeros go only after a point; otherwise "100" would become "1". The search stops at
    // the point at the latest, so digits is not empty when back() is called.
    if (digits.find('.') != std::string_view::npos) {
        digits = digits.substr(0, digits.find_last_not_of('0') + 1);
        if (digits.back() == '.') {
            digits.remove_suffix(1);
        }
    }
    // One digit stays before the point: "0.5", and "0" for a value of zero.
    while (digits.size() > 1 && digits.front() == '0' && digits[1] != '.') {
        digits.remove_prefix(1);
    }
    // Zero drops its sign, and ".0", which has shrunk to nothing, becomes "0".
    if (digits.empty() || digits == "0" || !hasSign || text.front() == '+') {
        return digits.empty() ? std::string_view("0") : digits;
    }
    // No leading zero went, so the sign still touches the digits: "-7.50" gives the first four
    // characters of text.
    if (digits.data() == text.data() + 1) {
        return text.substr(0, digits.size() + 1);
    }
    scratch.assign(1, '-').append(digits);
    return scratch;
}

bool IsDbfNull(const DbfFieldInfo& field, std::string_view text) {
    if (text.empty()) {
        return true;
    }
    switch (field.nativeType) {
        case 'N':
        case 'F':
            return text.front() == '*';
        case 'D':
            return text == "00000000" || text == "0";
        case 'L':
            return text == "?";
        default:
            return false;
    }
}

}  // namespace dbf
