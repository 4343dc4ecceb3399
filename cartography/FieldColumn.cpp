#include "cartography/FieldColumn.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "cartography/TableRows.h"

namespace {

std::string_view LogicalKey(std::string_view text) {
    switch (text.front()) {
        case 'T':
        case 't':
        case 'Y':
        case 'y':
            return "true";
        case 'F':
        case 'f':
        case 'N':
        case 'n':
            return "false";
        default:
            return text;
    }
}

double NumberOf(std::string_view text) {
    double value = 0;
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nan("");
    }
    return value;
}

}  // namespace

bool IsNumberField(const DbfFieldInfo& field) {
    return field.nativeType == 'N' || field.nativeType == 'F';
}

bool IsWholeNumberField(const DbfFieldInfo& field) {
    return IsNumberField(field) && field.decimals == 0;
}

bool ReadFieldColumn(const std::string& dbfPath, const DbfFieldInfo& field, FieldColumn& column) {
    std::unordered_map<std::string, std::uint32_t> index;
    std::string key;
    const bool logical = field.nativeType == 'L';
    const bool number = IsNumberField(field);
    const auto visit = [&](std::uint32_t /*row*/, std::string_view row) {
        const std::string_view text = DbfFieldText(row, field);
        // A row the table marks deleted has no record in the document: no value either.
        if (IsDbfNull(field, text) || (!row.empty() && row.front() == '*')) {
            column.keyOfRow.push_back(FieldColumn::kNull);
            column.numberOfRow.push_back(std::nan(""));
            ++column.nullRows;
            return;
        }
        key.assign(logical ? LogicalKey(text) : text);
        const auto [at, added] = index.try_emplace(key, static_cast<std::uint32_t>(index.size()));
        if (added) {
            column.keys.push_back(key);
            column.counts.push_back(0);
        }
        ++column.counts[at->second];
        column.keyOfRow.push_back(at->second);
        column.numberOfRow.push_back(number ? NumberOf(text) : std::nan(""));
    };
    std::uint32_t rows = 0;
    return ForEachTableRow(dbfPath, visit, rows);
}
