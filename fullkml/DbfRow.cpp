#include "fullkml/DbfRow.h"

#include <algorithm>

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
        offset += std::max(field.width, 0);
        fields.push_back(std::move(field));
    }
    return fields;
}

std::string_view DbfFieldText(std::string_view row, const DbfFieldInfo& field) {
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
