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

namespace {

// Takes one field's value of each row into its column.
class CColumnReader {
public:
    CColumnReader(const DbfFieldInfo& field, FieldColumn& column)
        : m_field(field), m_column(column) {}

    void Add(std::string_view row, bool kept) {
        const std::string_view text = DbfFieldText(row, m_field);
        // A row the table marks deleted has no record in the document: no value either.
        if (IsDbfNull(m_field, text) || (!row.empty() && row.front() == '*') || !kept) {
            m_column.keyOfRow.push_back(FieldColumn::kNull);
            m_column.numberOfRow.push_back(std::nan(""));
            // A record the filter leaves out is in no class, not even the empty value's.
            (kept ? m_column.nullRows : m_column.leftOutRows) += 1;
            return;
        }
        m_key.assign(m_field.nativeType == 'L' ? LogicalKey(text) : text);
        const auto [at, added] =
            m_index.try_emplace(m_key, static_cast<std::uint32_t>(m_index.size()));
        if (added) {
            m_column.keys.push_back(m_key);
            m_column.counts.push_back(0);
        }
        ++m_column.counts[at->second];
        m_column.keyOfRow.push_back(at->second);
        m_column.numberOfRow.push_back(IsNumberField(m_field) ? NumberOf(text) : std::nan(""));
    }

private:
    const DbfFieldInfo& m_field;
    FieldColumn& m_column;
    std::unordered_map<std::string, std::uint32_t> m_index;
    std::string m_key;
};

}  // namespace

bool ReadFieldColumns(const std::string& dbfPath, const std::vector<DbfFieldInfo>& fields,
                      std::vector<FieldColumn>& columns,
                      const std::function<bool(std::string_view)>& keepsRow) {
    columns.assign(fields.size(), FieldColumn());
    std::vector<CColumnReader> readers;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        readers.emplace_back(fields[i], columns[i]);
    }
    std::uint32_t rows = 0;
    return ForEachTableRow(
        dbfPath,
        [&](std::uint32_t /*row*/, std::string_view row) {
            const bool kept = !keepsRow || keepsRow(row);
            for (CColumnReader& reader : readers) {
                reader.Add(row, kept);
            }
        },
        rows);
}
