#pragma once
// The records --where keeps: the expression bound to one table's fields, and tested on the
// raw rows of that table. Numbers compare as numbers, text after decoding its code page,
// dates as dates; a comparison with an empty value is never true, nor is one of a row the
// table marks deleted.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dbf/TableDescription.h"
#include "filter/WhereExpression.h"

namespace filter {

struct BoundNode;
class CEvaluator;

class CRecordFilter {
public:
    ~CRecordFilter();
    CRecordFilter(const CRecordFilter&) = delete;
    CRecordFilter& operator=(const CRecordFilter&) = delete;

    // The expression's fields matched in table as --name-field matches them, its values
    // checked against their fields' types; null, with error saying why, when that fails.
    static std::unique_ptr<CRecordFilter> Bind(const WhereNode& root,
                                               const dbf::TableDescription& table,
                                               std::string& error);

    const std::string& CodePage() const { return m_strCodePage; }
    const BoundNode& Root() const { return *m_pRoot; }

private:
    CRecordFilter(std::unique_ptr<BoundNode> root, std::string codePage);

    std::unique_ptr<BoundNode> m_pRoot;
    std::string m_strCodePage;
};

// Tests rows against one filter; one per thread, for the decoder of its text.
class CRecordTest {
public:
    explicit CRecordTest(const CRecordFilter& filter);
    ~CRecordTest();
    CRecordTest(const CRecordTest&) = delete;
    CRecordTest& operator=(const CRecordTest&) = delete;

    // True when row (deletion flag first; empty for a record without one) is kept.
    bool Keeps(std::string_view row);

private:
    const CRecordFilter& m_filter;
    std::unique_ptr<CEvaluator> m_pEvaluator;
};

}  // namespace filter
