#include "cartography/FieldColumn.h"

#include <cmath>
#include <string_view>
#include <unordered_map>

#include "dbf/FieldValues.h"
#include "dbf/TableRows.h"

namespace cartography {

namespace {

// A logical as the legend names its class.
std::string_view LogicalKey(std::string_view text) {
    const std::optional<bool> value = dbf::LogicalValue(text);
    return !value ? text : *value ? "true" : "false";
}

// Takes one field's value of each row into its column.
class CColumnReader {
public:
    CColumnReader(const dbf::DbfFieldInfo& field, FieldColumn& column)
        : m_field(field), m_column(column) {}

    void Add(std::string_view row, bool kept) {
        // A row the table marks deleted, or one the filter leaves out, has no placemark in the
        // document: no class either.
        if (dbf::IsDeletedRow(row) || !kept) {
            m_column.keyOfRow.push_back(FieldColumn::kDeleted);
            m_column.numberOfRow.push_back(std::nan(""));
            ++m_column.leftOutRows;
            return;
        }
        const std::string_view text = dbf::DbfFieldText(row, m_field);
        const double number = dbf::IsNumberField(m_field)
                                  ? dbf::FieldNumber(text).value_or(std::nan(""))
                                  : std::nan("");
        // Text in a number field that is no number is as empty as the graduated classes
        // take it, so that categories and ranges agree.
        if (dbf::IsDbfNull(m_field, text) || (dbf::IsNumberField(m_field) && std::isnan(number))) {
            m_column.keyOfRow.push_back(FieldColumn::kNull);
            m_column.numberOfRow.push_back(std::nan(""));
            ++m_column.nullRows;
            return;
        }
        // A number is its stored digits without the zeros that pad them, as ExtendedData
        // shows it: "007" and "7" are one value, named "7".
        m_key.assign(m_field.nativeType == 'L'     ? LogicalKey(text)
                     : dbf::IsNumberField(m_field) ? dbf::TrimmedNumberText(text, m_scratch)
                                                   : text);
        const auto [at, added] =
            m_index.try_emplace(m_key, static_cast<std::uint32_t>(m_index.size()));
        if (added) {
            m_column.keys.push_back(m_key);
            m_column.counts.push_back(0);
        }
        ++m_column.counts[at->second];
        m_column.keyOfRow.push_back(at->second);
        m_column.numberOfRow.push_back(number);
    }

private:
    const dbf::DbfFieldInfo& m_field;
    FieldColumn& m_column;
    std::unordered_map<std::string, std::uint32_t> m_index;
    std::string m_key;
    std::string m_scratch;
};

}  // namespace

bool ReadFieldColumns(const std::string& dbfPath, const std::vector<dbf::DbfFieldInfo>& fields,
                      std::int32_t records, std::vector<FieldColumn>& columns,
                      const std::function<bool(std::string_view)>& keepsRow) {
    columns.assign(fields.size(), FieldColumn());
    std::vector<CColumnReader> readers;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        readers.emplace_back(fields[i], columns[i]);
    }
    return dbf::ForEachTableRow(dbfPath, [&](std::uint32_t index, std::string_view row) {
        if (static_cast<std::int64_t>(index) >= records) {
            return false;  // the rows of no record
        }
        const bool kept = !keepsRow || keepsRow(row);
        for (CColumnReader& reader : readers) {
            reader.Add(row, kept);
        }
        return true;
    });
}

}  // namespace cartography
