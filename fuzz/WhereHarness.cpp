// Parses the input as a --where expression and, when it parses, binds it to a table of every
// field type and tests it on rows of every kind of value: no input may crash the parser or the
// evaluation, and every refusal is a message that points at a column.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "filter/RecordFilter.h"

namespace {

dbf::TableDescription Table() {
    dbf::TableDescription table;
    table.present = true;
    table.codePage.codePage = "UTF-8";
    int offset = 1;
    const struct {
        const char* name;
        DBFFieldType type;
        char nativeType;
        int width;
        int decimals;
    } fields[] = {{"NAME", FTString, 'C', 8, 0},
                  {"POP", FTInteger, 'N', 6, 0},
                  {"AREA", FTDouble, 'N', 8, 2},
                  {"SINCE", FTDate, 'D', 8, 0},
                  {"OPEN", FTLogical, 'L', 1, 0}};
    for (const auto& f : fields) {
        table.fields.push_back({f.name, f.type, f.nativeType, offset, f.width, f.decimals});
        table.names.emplace_back(f.name);
        offset += f.width;
    }
    return table;
}

void Fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const filter::WhereParse parse = filter::ParseWhere(text);
    if (parse.root == nullptr) {
        if (parse.error.rfind("at column ", 0) != 0) {
            Fail("a refusal without its column: " + parse.error);
        }
        return 0;
    }
    static const dbf::TableDescription table = Table();
    std::string error;
    const std::unique_ptr<filter::CRecordFilter> bound =
        filter::CRecordFilter::Bind(*parse.root, table, error);
    if (bound == nullptr) {
        if (error.rfind("at column ", 0) != 0) {
            Fail("a refusal without its column: " + error);
        }
        return 0;
    }
    // Rows of ordinary values, of empty ones, of text in number fields, a deleted one, a short
    // one and none at all.
    static const std::vector<std::string> rows = {
        " Seoul     120  605.2120240131T",
        "                               ",
        " \xEA\xB2\xBD\xEB\xB3\xB5  abcdef  ******0       0?",
        "*Busan       1     0.519490815F",
        " Daegu",
        ""};
    filter::CRecordTest test(*bound);
    for (const std::string& row : rows) {
        test.Keeps(row);
    }
    return 0;
}
