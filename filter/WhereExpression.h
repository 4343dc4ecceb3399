#pragma once
// The expression of --where, in the grammar of a SQL WHERE clause as ogr2ogr takes it, parsed
// into a tree whose field names are not yet matched against any table.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"

namespace filter {

// A field, a number or a text in the expression. column is where it starts, from 1.
struct WhereOperand {
    enum class Kind { Field, Number, Text };
    Kind kind = Kind::Number;
    std::string text;  // the field's name, or the text's value (UTF-8)
    double number = 0;
    std::size_t column = 0;
};

enum class WhereCompare { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };

struct WhereNode {
    enum class Kind { And, Or, Not, Compare, Between, In, Like, IsNull };
    Kind kind = Kind::Compare;
    // And, Or: two; Not: one.
    std::vector<std::unique_ptr<WhereNode>> children;
    // Compare: left, right. Between: value, low, high. In: value, then the list. Like: value,
    // pattern. IsNull: value.
    std::vector<WhereOperand> operands;
    WhereCompare compare = WhereCompare::Equal;
    bool negated = false;  // NOT BETWEEN, NOT IN, NOT LIKE, IS NOT NULL
};

// The tree of the expression; a failure when the text is none, its reason such as
// "at column 12: expected a value after '='".
outcome::Result<std::unique_ptr<WhereNode>> ParseWhere(std::string_view text);

}  // namespace filter
