/*
 * Turns a parsed --where expression into a tree bound to one table, then evaluates that tree on
 * raw rows. CRecordFilter::Bind runs a CBinder once: it resolves the fields, gives each constant
 * the type of the field it meets and refuses mismatches, so evaluation has no type errors to
 * report. The bound tree and its code page do not change afterwards and can be shared by several
 * CRecordTest objects, each with its own CEvaluator for the decoder and scratch buffers. Results
 * travel up the tree as three-valued truth, and only True at the root keeps a row.
 */
#include "filter/RecordFilter.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "dbf/DbfRow.h"
#include "dbf/FieldValues.h"
#include "encoding/TextDecoder.h"
#include "platform/AsciiCase.h"

namespace filter {

namespace {

// What a field's values are compared as.
enum class ValueType { Number, Text, Date };

// SQL's three truth values: a comparison with an empty value is Unknown, and only True keeps.
enum class Truth { False, Unknown, True };

// Unknown stays Unknown, so putting NOT before a comparison with an empty value does not make it
// keep the record.
Truth Not(Truth t) {
    return t == Truth::True ? Truth::False : t == Truth::False ? Truth::True : Truth::Unknown;
}
Truth Of(bool b) {
    return b ? Truth::True : Truth::False;
}

// A value: a number (dates as YYYYMMDD), or a text; empty when null.
struct Value {
    // Null until a value is found: ValueOf returns the object untouched for an empty field or one
    // that does not parse.
    bool null = true;
    double number = 0;
    std::string_view text;
};

// True for an empty text as well, so callers make sure of the length themselves.
bool AllDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// dBASE's stored YYYYMMDD as a number, if it is one.
std::optional<double> StoredDate(std::string_view text) {
    if (text.size() != 8 || !AllDigits(text)) {
        return std::nullopt;
    }
    return dbf::FieldNumber(text);
}

// 'YYYY-MM-DD' (or with '/') as the number YYYYMMDD.
std::optional<double> DateText(std::string_view text) {
    // Both separators have to be the same: '2024-03-05' and '2024/03/05' pass, '2024-03/05' does
    // not.
    if (text.size() != 10 || (text[4] != '-' && text[4] != '/') || text[7] != text[4]) {
        return std::nullopt;
    }
    const std::string digits = std::string(text.substr(0, 4)) + std::string(text.substr(5, 2)) +
                               std::string(text.substr(8, 2));
    // Has to come before std::stoi, which throws on text that does not start with a number.
    if (!AllDigits(digits)) {
        return std::nullopt;
    }
    const int month = std::stoi(digits.substr(4, 2));
    const int day = std::stoi(digits.substr(6, 2));
    // The day is held to 31 whatever the month, so '2024-02-30' is accepted as 20240230 and sorts
    // between 29 February and 1 March.
    if (month < 1 || month > 12 || day < 1 || day > 31) {
        return std::nullopt;
    }
    // With the year in the leading digits, numeric order is date order: 20231231 is less than
    // 20240101.
    return dbf::FieldNumber(digits);
}

}  // namespace

// An operand bound: a field of the table, or a constant of the field's type it meets.
struct BoundOperand {
    bool field = false;
    dbf::DbfFieldInfo info{};
    ValueType type = ValueType::Number;
    bool logical = false;  // a dBASE logical: 1 for true, 0 for false
    double number = 0;
    std::string text;
};

// Has the shape of the parsed node. And, Or and Not work on children, the other kinds on operands,
// where position matters: operand 0 is the value tested, and the rest are what it is tested
// against.
struct BoundNode {
    WhereNode::Kind kind = WhereNode::Kind::Compare;
    WhereCompare compare = WhereCompare::Equal;
    bool negated = false;
    std::vector<std::unique_ptr<BoundNode>> children;
    std::vector<BoundOperand> operands;
};

namespace {

std::string FieldList(const dbf::TableDescription& table) {
    std::string list;
    for (const std::string& name : table.names) {
        list += (list.empty() ? "" : ", ") + name;
    }
    return list;
}

// Binds one expression and stops at the first failure. m_strError doubles as the failure flag
// during the recursion and is not cleared, so each expression needs a new binder.
class CBinder {
public:
    explicit CBinder(const dbf::TableDescription& table) : m_table(table) {}

    std::unique_ptr<BoundNode> Bind(const WhereNode& node) {
        auto bound = std::make_unique<BoundNode>();
        bound->kind = node.kind;
        bound->compare = node.compare;
        bound->negated = node.negated;
        for (const auto& child : node.children) {
            // A failed child arrives as null and is pushed all the same; the error check right
            // after it drops the whole node, so no null child survives in a finished tree.
            bound->children.push_back(Bind(*child));
            if (!m_strError.empty()) {
                return nullptr;
            }
        }
        if (!node.operands.empty() && !BindOperands(node, *bound)) {
            return nullptr;
        }
        return bound;
    }

    const std::string& Error() const { return m_strError; }

private:
    bool Fail(std::size_t column, const std::string& message) {
        m_strError = "at column " + std::to_string(column) + ": " + message;
        return false;
    }

    bool BindField(const WhereOperand& operand, BoundOperand& bound) {
        const int index = dbf::FindField(m_table, operand.text);
        if (index < 0) {
            // Several matches that differ only in case are reported as an ambiguity, with their
            // names, rather than as a missing field.
            const std::vector<std::string> similar = dbf::FieldsIgnoringCase(m_table, operand.text);
            if (similar.size() > 1) {
                std::string names;
                for (const std::string& name : similar) {
                    names += (names.empty() ? "" : ", ") + name;
                }
                return Fail(operand.column, "the table has several fields " + operand.text +
                                                " in other case (" + names +
                                                "); give one of them exactly, in double quotes");
            }
            return Fail(
                operand.column,
                "the table has no field " + operand.text +
                    (m_table.names.empty() ? "" : "; its fields are " + FieldList(m_table)));
        }
        bound.field = true;
        bound.info = m_table.fields[static_cast<std::size_t>(index)];
        switch (bound.info.nativeType) {
            case 'N':
            case 'F':
                bound.type = ValueType::Number;
                break;
            case 'L':
                bound.type = ValueType::Number;
                // Logicals share the Number type, so they compare with numeric constants: a
                // condition such as ACTIVE = 1 keeps the rows holding true.
                bound.logical = true;
                break;
            case 'D':
                bound.type = ValueType::Date;
                break;
            // All remaining native types are compared as decoded text.
            default:
                bound.type = ValueType::Text;
        }
        return true;
    }

    // A constant as the type of the field it meets.
    bool BindConstant(const WhereOperand& operand, ValueType type, BoundOperand& bound) {
        bound.type = type;
        // An unquoted number binds to number fields only. Against a date field 20240305 is
        // refused, while '2024-03-05' is accepted and becomes that same number.
        if (operand.kind == WhereOperand::Kind::Number) {
            if (type != ValueType::Number) {
                return Fail(operand.column,
                            "a number against a field of " +
                                std::string(type == ValueType::Date ? "dates" : "text") +
                                "; write it as '" +
                                (type == ValueType::Date ? std::string("YYYY-MM-DD") : "text") +
                                "'");
            }
            bound.number = operand.number;
            return true;
        }
        if (type == ValueType::Text) {
            bound.text = operand.text;
            return true;
        }
        // Quoted text can still meet a number field, provided it reads as a number.
        const std::optional<double> number =
            type == ValueType::Date ? DateText(operand.text) : dbf::FieldNumber(operand.text);
        if (!number) {
            return Fail(operand.column,
                        type == ValueType::Date
                            ? "'" + operand.text + "' is no date 'YYYY-MM-DD'"
                            : "'" + operand.text + "' is no number, and the field holds numbers");
        }
        bound.number = *number;
        return true;
    }

    bool BindOperands(const WhereNode& node, BoundNode& bound) {
        // The type of the first field among the operands decides how the constants read.
        std::optional<ValueType> type;
        bound.operands.resize(node.operands.size());
        // Fields are bound in a pass of their own because a constant may stand before the field
        // that gives it its type, as 5 does in 5 < POP.
        for (std::size_t i = 0; i < node.operands.size(); ++i) {
            if (node.operands[i].kind == WhereOperand::Kind::Field) {
                if (!BindField(node.operands[i], bound.operands[i])) {
                    return false;
                }
                // value_or keeps the type already found, so later fields do not change it; the
                // second pass checks them against it.
                type = type.value_or(bound.operands[i].type);
            }
        }
        if (!type) {
            return Fail(node.operands.front().column, "the condition names no field");
        }
        // Operand 1 has to be a text constant, and at least one operand is a field by now, so the
        // field is operand 0. Predicate relies on this when it takes values[0] as the text and
        // values[1] as the pattern.
        if (node.kind == WhereNode::Kind::Like &&
            (*type != ValueType::Text || node.operands[1].kind != WhereOperand::Kind::Text)) {
            return Fail(node.operands.front().column,
                        "LIKE compares a text field with a 'pattern'");
        }
        for (std::size_t i = 0; i < node.operands.size(); ++i) {
            const WhereOperand& operand = node.operands[i];
            if (operand.kind != WhereOperand::Kind::Field) {
                if (!BindConstant(operand, *type, bound.operands[i])) {
                    return false;
                }
            } else if (bound.operands[i].type != *type) {
                return Fail(operand.column, "the field " + operand.text +
                                                " holds values of another type than " +
                                                node.operands.front().text + "'s");
            }
        }
        return true;
    }

    const dbf::TableDescription& m_table;
    std::string m_strError;
};

int CompareNumbers(double a, double b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

// order is negative, zero or positive as the left value is less than, equal to or greater than the
// right one.
bool Holds(WhereCompare compare, int order) {
    switch (compare) {
        case WhereCompare::Equal:
            return order == 0;
        case WhereCompare::NotEqual:
            return order != 0;
        case WhereCompare::Less:
            return order < 0;
        case WhereCompare::LessOrEqual:
            return order <= 0;
        case WhereCompare::Greater:
            return order > 0;
        case WhereCompare::GreaterOrEqual:
            return order >= 0;
    }
    return false;
}

// Gives the length of a character from its first byte. A stray continuation byte counts as 1, so a
// scan always moves on; a character cut off at the end may carry it past the text, which Like's
// loop condition takes as the end.
std::size_t Utf8Length(unsigned char lead) {
    return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// SQL's LIKE: '%' any run of characters, '_' one character; ASCII letters in any case.
bool Like(std::string_view text, std::string_view pattern) {
    std::size_t t = 0;
    std::size_t p = 0;
    std::size_t starP = std::string_view::npos;
    std::size_t starT = 0;
    while (t < text.size()) {
        // Wildcards are tested before literal characters, so a '%' or '_' in the pattern never
        // stands for itself, even where the text holds the same character.
        if (p < pattern.size() && pattern[p] == '%') {
            // Remembers where to resume after a mismatch: starP is the pattern just after the '%',
            // starT the text the '%' has not yet swallowed. A later '%' replaces both, so only the
            // latest one is retried.
            starP = ++p;
            starT = t;
            continue;
        }
        if (p < pattern.size() && pattern[p] == '_') {
            t += Utf8Length(static_cast<unsigned char>(text[t]));
            p += 1;
            continue;
        }
        if (p < pattern.size() && ascii::ToLower(pattern[p]) == ascii::ToLower(text[t])) {
            ++t;
            ++p;
            continue;
        }
        if (starP == std::string_view::npos) {
            return false;
        }
        // Lets the last '%' swallow one more character and retries. For "banana" against "%ana",
        // starT goes to 1, where "ana" matches but text is left over, then to 2 and to 3, where
        // "ana" ends with the text.
        starT += Utf8Length(static_cast<unsigned char>(text[starT]));
        t = starT;
        p = starP;
    }
    // The text is used up, and a '%' may match nothing: "abc" matches "abc%" but not "abc_".
    while (p < pattern.size() && pattern[p] == '%') {
        ++p;
    }
    return p == pattern.size();
}

}  // namespace

CRecordFilter::CRecordFilter(std::unique_ptr<BoundNode> root, std::string codePage)
    : m_pRoot(std::move(root)), m_strCodePage(std::move(codePage)) {}

CRecordFilter::~CRecordFilter() = default;

std::unique_ptr<CRecordFilter> CRecordFilter::Bind(const WhereNode& root,
                                                   const dbf::TableDescription& table,
                                                   std::string& error) {
    CBinder binder(table);
    std::unique_ptr<BoundNode> bound = binder.Bind(root);
    if (bound == nullptr) {
        error = binder.Error();
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot call it.
    return std::unique_ptr<CRecordFilter>(
        new CRecordFilter(std::move(bound), table.codePage.codePage));
}

namespace {

// Evaluates a bound tree on one row.
}  // namespace

// Declared outside the unnamed namespace because the header names filter::CEvaluator. Its row view
// and buffers are rewritten during evaluation, so one object cannot serve two threads at once.
class CEvaluator {
public:
    explicit CEvaluator(const std::string& codePage) : m_decoder(codePage) {}

    bool Keeps(const BoundNode& root, std::string_view row) {
        // Only a view, so the caller's row has to stay in place until the evaluation returns.
        m_row = row;
        return Evaluate(root) == Truth::True;
    }

private:
    Truth Evaluate(const BoundNode& node) {
        switch (node.kind) {
            case WhereNode::Kind::And: {
                const Truth a = Evaluate(*node.children[0]);
                // False settles an And whatever the right side says, so that side is not
                // evaluated.
                if (a == Truth::False) {
                    return a;
                }
                const Truth b = Evaluate(*node.children[1]);
                // Here a is True or Unknown. True leaves the answer to b; Unknown with True or
                // Unknown remains Unknown.
                return b == Truth::False ? b : (a == Truth::True ? b : Truth::Unknown);
            }
            case WhereNode::Kind::Or: {
                const Truth a = Evaluate(*node.children[0]);
                if (a == Truth::True) {
                    return a;
                }
                const Truth b = Evaluate(*node.children[1]);
                // The mirror of And: True on either side wins, False leaves the answer to b, and
                // Unknown otherwise remains.
                return b == Truth::True ? b : (a == Truth::False ? b : Truth::Unknown);
            }
            case WhereNode::Kind::Not:
                return Not(Evaluate(*node.children[0]));
            default:
                break;
        }
        // Only conditions get this far, as And, Or and Not have returned above. No recursion can
        // therefore overwrite the shared buffers while they are in use.
        m_texts.clear();
        m_ends.clear();
        std::vector<Value>& values = m_values;
        values.clear();
        for (const BoundOperand& operand : node.operands) {
            values.push_back(ValueOf(operand));
        }
        // Views into m_texts are taken once it no longer grows.
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (node.operands[i].field && node.operands[i].type == ValueType::Text &&
                !values[i].null) {
                // A text begins where the operand before it ended. With "OsloBergen" in m_texts
                // and ends 4 and 10, operand 1 is the 6 bytes from 4.
                const std::size_t begin = i == 0 ? 0 : m_ends[i - 1];
                values[i].text = std::string_view(m_texts).substr(begin, m_ends[i] - begin);
            }
        }
        const Truth t = Predicate(node, values);
        // Negation comes after the predicate, so NOT IN, NOT LIKE and the like stay Unknown on
        // empty values, while a negated null test still gives True or False.
        return node.negated ? Not(t) : t;
    }

    Value ValueOf(const BoundOperand& operand) {
        Value value;
        if (!operand.field) {
            value.null = false;
            value.number = operand.number;
            // Views the text in the bound tree, which the filter owns and which therefore has to
            // outlive the evaluation.
            value.text = operand.text;
            // An end is recorded even when nothing was appended, so that m_ends keeps the same
            // indices as the operands.
            m_ends.push_back(m_texts.size());
            return value;
        }
        const std::string_view stored = dbf::DbfFieldText(m_row, operand.info);
        if (dbf::IsDbfNull(operand.info, stored)) {
            m_ends.push_back(m_texts.size());
            return value;
        }
        std::optional<double> number;
        switch (operand.type) {
            case ValueType::Text:
                m_decoder.Append(stored, m_texts);
                m_ends.push_back(m_texts.size());
                value.null = false;
                return value;
            case ValueType::Date:
                number = StoredDate(stored);
                break;
            case ValueType::Number:
                number = operand.logical ? LogicalNumber(stored) : dbf::FieldNumber(stored);
                break;
        }
        m_ends.push_back(m_texts.size());
        // Stored text that does not parse leaves the value null, so IS NULL is True for it just as
        // for an empty field.
        if (number) {
            value.null = false;
            value.number = *number;
        }
        return value;
    }

    static std::optional<double> LogicalNumber(std::string_view text) {
        const std::optional<bool> value = dbf::LogicalValue(text);
        return value ? std::optional<double>(*value ? 1.0 : 0.0) : std::nullopt;
    }

    // Text is ordered byte by byte and case counts: 'oslo' does not equal 'Oslo', though LIKE
    // matches the two. Any operand's type will do, since binding made them all the same.
    static int Order(const BoundOperand& type, const Value& a, const Value& b) {
        if (type.type == ValueType::Text) {
            return a.text < b.text ? -1 : a.text > b.text ? 1 : 0;
        }
        return CompareNumbers(a.number, b.number);
    }

    static Truth Predicate(const BoundNode& node, const std::vector<Value>& values) {
        const BoundOperand& type = node.operands.front();
        const auto anyNull = [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
                if (values[i].null) {
                    return true;
                }
            }
            return false;
        };
        switch (node.kind) {
            case WhereNode::Kind::IsNull:
                return Of(values[0].null);
            case WhereNode::Kind::Compare:
                if (anyNull(0, 2)) {
                    return Truth::Unknown;
                }
                return Of(Holds(node.compare, Order(type, values[0], values[1])));
            case WhereNode::Kind::Between:
                // One empty value among the three gives Unknown, even where the other bound alone
                // would rule the value out.
                if (anyNull(0, 3)) {
                    return Truth::Unknown;
                }
                return Of(Order(type, values[0], values[1]) >= 0 &&
                          Order(type, values[0], values[2]) <= 0);
            case WhereNode::Kind::Like:
                if (anyNull(0, 2)) {
                    return Truth::Unknown;
                }
                return Of(Like(values[0].text, values[1].text));
            case WhereNode::Kind::In: {
                if (values[0].null) {
                    return Truth::Unknown;
                }
                // An empty list entry only weakens the answer, and a later match still wins: 5 in
                // (3, empty, 5) is True, 4 in (3, empty) is Unknown and 4 in (3) is False. NOT IN
                // over a list with an empty entry thus never keeps a record.
                Truth result = Truth::False;
                for (std::size_t i = 1; i < values.size(); ++i) {
                    if (values[i].null) {
                        result = Truth::Unknown;
                    } else if (Order(type, values[0], values[i]) == 0) {
                        return Truth::True;
                    }
                }
                return result;
            }
            default:
                return Truth::Unknown;
        }
    }

    std::string_view m_row;
    encoding::CTextDecoder m_decoder;
    // The decoded texts of one condition's fields, one after the other.
    std::string m_texts;
    // For each operand, the length of m_texts once that operand had been handled.
    std::vector<std::size_t> m_ends;
    std::vector<Value> m_values;
};

CRecordTest::CRecordTest(const CRecordFilter& filter)
    : m_filter(filter), m_pEvaluator(std::make_unique<CEvaluator>(filter.CodePage())) {}

CRecordTest::~CRecordTest() = default;

bool CRecordTest::Keeps(std::string_view row) {
    // A deleted row is refused before the expression is evaluated, so a negated condition cannot
    // bring it back.
    return !dbf::IsDeletedRow(row) && m_pEvaluator->Keeps(m_filter.Root(), row);
}

}  // namespace filter
