/*
 * Turns a condition into a tree of WhereNode in two passes. CLexer first cuts the whole text into
 * tokens, each with its starting column and a quoted form for messages. CParser then walks that
 * list by recursive descent, looking one token ahead, with one method per precedence level. A
 * syntax error in either pass is thrown as CParseError, and ParseWhere turns it into a Failure.
 */
#include "filter/WhereExpression.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>

#include "platform/AsciiCase.h"

namespace filter {

namespace {

// A default token is the End token, and the parser depends on one closing the list. For quoted
// kinds, text holds the content without its quotes, with doubled quotes already reduced to one.
struct Token {
    enum class Kind { End, Word, QuotedName, Number, Text, Symbol };
    Kind kind = Kind::End;
    std::string text;  // the word, name, text value or symbol as it stands
    double number = 0;
    std::size_t column = 0;
    std::string shown;  // how a message quotes it
};

// It has no base class, so a handler for std::exception does not catch it; ParseWhere catches it
// by its own type.
class CParseError {
public:
    CParseError(std::size_t column, std::string message)
        : m_nColumn(column), m_strMessage(std::move(message)) {}
    std::string Text() const {
        return "at column " + std::to_string(m_nColumn) + ": " + m_strMessage;
    }

private:
    std::size_t m_nColumn;
    std::string m_strMessage;
};

bool IsWordStart(unsigned char c) {
    // Bytes from 0x80 up count as letters, so names in other scripts work without quotes. The
    // parameter is unsigned because std::isalpha is undefined for negative char values.
    return std::isalpha(c) != 0 || c == '_' || c >= 0x80;
}
bool IsWordByte(unsigned char c) {
    return IsWordStart(c) || std::isdigit(c) != 0;
}

// Splits the expression into tokens; columns count characters, not bytes.
class CLexer {
public:
    // Only a view is kept, so the text must outlive the lexer; the tokens own copies.
    explicit CLexer(std::string_view text) : m_text(text) {}

    // Works once per lexer, as the position is not reset. The End token is stored before the
    // return, so the list is never empty.
    std::vector<Token> Tokens() {
        std::vector<Token> tokens;
        for (;;) {
            SkipBlanks();
            Token token = Next();
            const bool end = token.kind == Token::Kind::End;
            tokens.push_back(std::move(token));
            if (end) {
                return tokens;
            }
        }
    }

private:
    std::size_t Column() const { return m_nColumn; }
    // Gives 0 beyond the end, so callers can look ahead without a bounds check. A zero byte in the
    // text reads the same, which is why the loops ask AtEnd as well.
    unsigned char Peek(std::size_t ahead = 0) const {
        return m_nAt + ahead < m_text.size() ? static_cast<unsigned char>(m_text[m_nAt + ahead])
                                             : 0;
    }
    bool AtEnd() const { return m_nAt >= m_text.size(); }
    // Moves by one whole character: over a two-byte letter m_nAt grows by 2 and the column by 1.
    // Must not be called at the end.
    void Advance() {
        // A UTF-8 continuation byte belongs to the character before it.
        ++m_nAt;
        while (!AtEnd() && (Peek() & 0xC0) == 0x80) {
            ++m_nAt;
        }
        ++m_nColumn;
    }
    std::string_view Since(std::size_t start) const { return m_text.substr(start, m_nAt - start); }

    void SkipBlanks() {
        while (!AtEnd() && std::isspace(Peek()) != 0) {
            Advance();
        }
    }

    Token Next() {
        Token token;
        token.column = Column();
        if (AtEnd()) {
            token.shown = "the end";
            return token;
        }
        const unsigned char c = Peek();
        if (c == '\'' || c == '"') {
            return Quoted(token, static_cast<char>(c));
        }
        // A leading point needs a digit after it: .5 is a number, while a lone point goes on to
        // Symbol and is refused. A sign is never part of the token; Value joins it to the number.
        if (std::isdigit(c) != 0 || (c == '.' && std::isdigit(Peek(1)) != 0)) {
            return NumberToken(token);
        }
        if (IsWordStart(c)) {
            const std::size_t start = m_nAt;
            while (!AtEnd() && IsWordByte(Peek())) {
                Advance();
            }
            token.kind = Token::Kind::Word;
            token.text = Since(start);
            token.shown = "'" + token.text + "'";
            return token;
        }
        return Symbol(token);
    }

    // Expects to stand on the opening quote. An unclosed quote is reported at the column where it
    // opened, not at the end of the text.
    Token& Quoted(Token& token, char quote) {
        Advance();
        for (;;) {
            if (AtEnd()) {
                throw CParseError(token.column, quote == '\'' ? "the text is not closed with '"
                                                              : "the name is not closed with \"");
            }
            if (Peek() == static_cast<unsigned char>(quote)) {
                Advance();
                // A quote followed by another stands for one quote in the content: 'it''s' gives
                // it's. The first of the pair has been skipped here, and the code below copies the
                // second like any other character. At the end of the text Peek gives 0, which
                // closes the token.
                if (Peek() != static_cast<unsigned char>(quote)) {
                    break;
                }
            }
            const std::size_t start = m_nAt;
            Advance();
            token.text += Since(start);
        }
        token.kind = quote == '\'' ? Token::Kind::Text : Token::Kind::QuotedName;
        token.shown = quote + token.text + quote;
        return token;
    }

    Token& NumberToken(Token& token) {
        const std::size_t start = m_nAt;
        // Gathers points freely, so 1.2.3 is taken whole; from_chars then stops at the second
        // point and the message can quote all of it.
        while (!AtEnd() && (std::isdigit(Peek()) != 0 || Peek() == '.')) {
            Advance();
        }
        // The e is taken only when digits follow, with or without a sign. In 1e it is left
        // standing, and the check for a word byte below refuses the number.
        if ((Peek() == 'e' || Peek() == 'E') &&
            (std::isdigit(Peek(1)) != 0 ||
             ((Peek(1) == '+' || Peek(1) == '-') && std::isdigit(Peek(2)) != 0))) {
            // The first step passes the e, the second the sign or the first digit; the loop takes
            // what is left.
            Advance();
            Advance();
            while (!AtEnd() && std::isdigit(Peek()) != 0) {
                Advance();
            }
        }
        // Without this, 12abc would split into the number 12 and the word abc, and the error would
        // come later and be less clear.
        if (!AtEnd() && IsWordByte(Peek())) {
            throw CParseError(token.column, "'" + std::string(Since(start)) +
                                                std::string(1, static_cast<char>(Peek())) +
                                                "' is not a number");
        }
        const std::string_view text = Since(start);
        const auto [end, error] =
            std::from_chars(text.data(), text.data() + text.size(), token.number);
        // The whole text must be used up and the value must fit a double, so 1e999 is refused here
        // instead of becoming infinity.
        if (error != std::errc() || end != text.data() + text.size() ||
            !std::isfinite(token.number)) {
            throw CParseError(token.column, "'" + std::string(text) + "' is not a number");
        }
        token.kind = Token::Kind::Number;
        token.text = text;
        token.shown = token.text;
        return token;
    }

    Token& Symbol(Token& token) {
        const std::size_t start = m_nAt;
        const unsigned char c = Peek();
        const unsigned char next = Peek(1);
        // Steps before the character is judged, so that the message below can quote it; c and next
        // were read beforehand.
        Advance();
        // Only these four pairs join. In a<-1 the < and the - stay apart, so the sign reaches
        // Value. A double = gives two tokens, and the parser then misses a value after the first.
        if ((c == '<' && (next == '>' || next == '=')) || (c == '>' && next == '=') ||
            (c == '!' && next == '=')) {
            Advance();
        } else if (c == '!' || std::string_view("=<>(),+-").find(static_cast<char>(c)) ==
                                   std::string_view::npos) {
            throw CParseError(token.column, "unexpected '" + std::string(Since(start)) + "'");
        }
        token.kind = Token::Kind::Symbol;
        token.text = Since(start);
        token.shown = "'" + token.text + "'";
        return token;
    }

    std::string_view m_text;
    std::size_t m_nAt = 0;
    std::size_t m_nColumn = 1;
};

// Recursive descent: OR over AND over NOT over a predicate.
class CParser {
public:
    // The list must end with an End token, as Tokens gives it; Peek and Take have no other bounds
    // check.
    explicit CParser(std::vector<Token> tokens) : m_tokens(std::move(tokens)) {}

    std::unique_ptr<WhereNode> Expression() {
        if (Peek().kind == Token::Kind::End) {
            throw CParseError(Peek().column, "expected an expression");
        }
        std::unique_ptr<WhereNode> root = Or();
        // The descent stops at the first token it cannot use, so leftovers such as b in "a = 1 b =
        // 2" or a stray ) are caught here.
        if (Peek().kind != Token::Kind::End) {
            throw CParseError(Peek().column, "expected AND, OR or the end, not " + Peek().shown);
        }
        return root;
    }

private:
    const Token& Peek() const { return m_tokens[m_nAt]; }
    // Stays on the last token instead of passing it, so m_nAt is always a valid index. The
    // reference stays good because m_tokens does not change after construction.
    const Token& Take() { return m_tokens[m_nAt < m_tokens.size() - 1 ? m_nAt++ : m_nAt]; }
    // Only bare words count, in either case; a name in double quotes is never a keyword.
    bool IsKeyword(const Token& token, std::string_view word) const {
        return token.kind == Token::Kind::Word && ascii::EqualIgnoringCase(token.text, word);
    }
    bool IsSymbol(const Token& token, std::string_view symbol) const {
        return token.kind == Token::Kind::Symbol && token.text == symbol;
    }
    bool TakeKeyword(std::string_view word) {
        if (!IsKeyword(Peek(), word)) {
            return false;
        }
        Take();
        return true;
    }
    // Words that cannot be a bare field name. Without this, "a = AND b = 1" would take AND as a
    // field instead of reporting the missing value.
    static bool IsReserved(const Token& token) {
        for (const char* word : {"AND", "OR", "NOT", "BETWEEN", "IN", "LIKE", "IS", "NULL"}) {
            if (token.kind == Token::Kind::Word && ascii::EqualIgnoringCase(token.text, word)) {
                return true;
            }
        }
        return false;
    }

    static std::unique_ptr<WhereNode> Join(WhereNode::Kind kind, std::unique_ptr<WhereNode> left,
                                           std::unique_ptr<WhereNode> right) {
        auto node = std::make_unique<WhereNode>();
        node->kind = kind;
        node->children.push_back(std::move(left));
        node->children.push_back(std::move(right));
        return node;
    }

    // Chains group to the left: a OR b OR c becomes Or(Or(a, b), c).
    std::unique_ptr<WhereNode> Or() {
        std::unique_ptr<WhereNode> left = And();
        while (IsKeyword(Peek(), "OR")) {
            const Token op = Take();
            left = Join(WhereNode::Kind::Or, std::move(left), Operand(op, &CParser::And));
        }
        return left;
    }

    // Lies below Or, so AND binds tighter: a OR b AND c becomes Or(a, And(b, c)).
    std::unique_ptr<WhereNode> And() {
        std::unique_ptr<WhereNode> left = Not();
        while (IsKeyword(Peek(), "AND")) {
            const Token op = Take();
            left = Join(WhereNode::Kind::And, std::move(left), Operand(op, &CParser::Not));
        }
        return left;
    }

    // The condition after op, which must be there.
    std::unique_ptr<WhereNode> Operand(const Token& op,
                                       std::unique_ptr<WhereNode> (CParser::*next)()) {
        // Checked here so that the message can name the operator or bracket left without a
        // condition; further down, Value(nullptr) knows nothing of it.
        if (Peek().kind == Token::Kind::End || IsSymbol(Peek(), ")")) {
            throw CParseError(Peek().column, "expected a condition after " + op.shown);
        }
        return (this->*next)();
    }

    // Binds tighter than AND but takes in a whole predicate: NOT a = 1 AND b = 2 negates only a =
    // 1. It calls itself, so NOT NOT gives two nested nodes.
    std::unique_ptr<WhereNode> Not() {
        if (IsKeyword(Peek(), "NOT")) {
            const Token op = Take();
            auto node = std::make_unique<WhereNode>();
            node->kind = WhereNode::Kind::Not;
            node->children.push_back(Operand(op, &CParser::Not));
            return node;
        }
        return Predicate();
    }

    std::unique_ptr<WhereNode> Predicate() {
        // A bracket here always opens a condition, never a value, so (a) = 1 fails at the closing
        // bracket for want of a comparison. The brackets leave no node behind; they only shape the
        // tree.
        if (IsSymbol(Peek(), "(")) {
            const Token open = Take();
            std::unique_ptr<WhereNode> inner = Operand(open, &CParser::Or);
            if (!IsSymbol(Peek(), ")")) {
                throw CParseError(Peek().column, "expected ')' to close the '(' at column " +
                                                     std::to_string(open.column) + ", not " +
                                                     Peek().shown);
            }
            Take();
            return inner;
        }
        // The left side may be any operand, so 5 < a is accepted as well as a > 5.
        const WhereOperand value = Value(nullptr);
        auto node = std::make_unique<WhereNode>();
        node->operands.push_back(value);
        const Token& after = Peek();
        if (IsKeyword(after, "IS")) {
            Take();
            node->kind = WhereNode::Kind::IsNull;
            node->negated = TakeKeyword("NOT");
            if (!TakeKeyword("NULL")) {
                throw CParseError(Peek().column, "expected NULL after IS, not " + Peek().shown);
            }
            return node;
        }
        // This NOT becomes a flag on the node, whereas a NOT before the value becomes a node of
        // its own in Not. If none of the three keywords follows, a NOT = 1 is refused below.
        node->negated = TakeKeyword("NOT");
        if (IsKeyword(Peek(), "BETWEEN")) {
            return Between(std::move(node));
        }
        if (IsKeyword(Peek(), "IN")) {
            return In(std::move(node));
        }
        if (IsKeyword(Peek(), "LIKE")) {
            const Token op = Take();
            node->kind = WhereNode::Kind::Like;
            node->operands.push_back(Value(&op));
            return node;
        }
        if (node->negated) {
            throw CParseError(Peek().column,
                              "expected BETWEEN, IN or LIKE after NOT, not " + Peek().shown);
        }
        return Comparison(std::move(node));
    }

    std::unique_ptr<WhereNode> Comparison(std::unique_ptr<WhereNode> node) {
        static const std::pair<std::string_view, WhereCompare> kOperators[] = {
            {"=", WhereCompare::Equal},          {"<>", WhereCompare::NotEqual},
            {"!=", WhereCompare::NotEqual},      {"<", WhereCompare::Less},
            {"<=", WhereCompare::LessOrEqual},   {">", WhereCompare::Greater},
            {">=", WhereCompare::GreaterOrEqual}};
        // Whole tokens are compared, so the order of the table does not matter: < cannot match a
        // token <=.
        for (const auto& [symbol, compare] : kOperators) {
            if (IsSymbol(Peek(), symbol)) {
                const Token op = Take();
                node->kind = WhereNode::Kind::Compare;
                node->compare = compare;
                node->operands.push_back(Value(&op));
                return node;
            }
        }
        // The index is at least 0, as Predicate has already taken the left value.
        throw CParseError(Peek().column, "expected a comparison after " +
                                             m_tokens[m_nAt - 1].shown + ", not " + Peek().shown);
    }

    // Takes its own AND before the And loop can see it: in a BETWEEN 1 AND 5 AND b = 2 the first
    // AND parts the bounds and the second joins two conditions. The bounds are kept as written,
    // even when the low one is greater.
    std::unique_ptr<WhereNode> Between(std::unique_ptr<WhereNode> node) {
        const Token op = Take();
        node->kind = WhereNode::Kind::Between;
        node->operands.push_back(Value(&op));
        if (!IsKeyword(Peek(), "AND")) {
            throw CParseError(Peek().column,
                              "expected AND after BETWEEN's first value, not " + Peek().shown);
        }
        const Token a = Take();
        node->operands.push_back(Value(&a));
        return node;
    }

    std::unique_ptr<WhereNode> In(std::unique_ptr<WhereNode> node) {
        Take();
        node->kind = WhereNode::Kind::In;
        if (!IsSymbol(Peek(), "(")) {
            throw CParseError(Peek().column, "expected '(' after IN, not " + Peek().shown);
        }
        // Holds the opening bracket, then the latest comma, for the message of a missing value. As
        // a value must follow each, both IN () and IN (1,) are refused.
        Token separator = Take();
        for (;;) {
            node->operands.push_back(Value(&separator));
            if (IsSymbol(Peek(), ")")) {
                Take();
                return node;
            }
            if (!IsSymbol(Peek(), ",")) {
                throw CParseError(Peek().column,
                                  "expected ',' or ')' in the list of IN, not " + Peek().shown);
            }
            separator = Take();
        }
    }

    // A field, a number (with its sign) or a text; after names the token before it, for the
    // message when there is none.
    WhereOperand Value(const Token* after) {
        WhereOperand operand;
        // Read before the sign is taken, so in "a = -5" the operand starts at column 5, at the
        // minus.
        operand.column = Peek().column;
        // Built only when called, so it reports the token standing there at that moment, which
        // after a sign is the one behind it.
        const auto missing = [&] {
            return CParseError(Peek().column,
                               after != nullptr
                                   ? "expected a value after " + after->shown
                                   : "expected a field or a value, not " + Peek().shown);
        };
        double sign = 1;
        if (IsSymbol(Peek(), "-") || IsSymbol(Peek(), "+")) {
            sign = Take().text == "-" ? -1 : 1;
            // One sign at most, and only before a number: --5 and -b are refused.
            if (Peek().kind != Token::Kind::Number) {
                throw missing();
            }
        }
        const Token& token = Peek();
        switch (token.kind) {
            case Token::Kind::Number:
                operand.kind = WhereOperand::Kind::Number;
                operand.number = sign * token.number;
                break;
            case Token::Kind::Text:
                operand.kind = WhereOperand::Kind::Text;
                operand.text = token.text;
                break;
            // Skips the check for reserved words, so a field called "in" can be used by quoting
            // it.
            case Token::Kind::QuotedName:
                operand.kind = WhereOperand::Kind::Field;
                operand.text = token.text;
                break;
            case Token::Kind::Word:
                if (IsReserved(token)) {
                    throw missing();
                }
                operand.kind = WhereOperand::Kind::Field;
                operand.text = token.text;
                break;
            default:
                throw missing();
        }
        Take();
        return operand;
    }

    std::vector<Token> m_tokens;
    std::size_t m_nAt = 0;
};

}  // namespace

outcome::Result<std::unique_ptr<WhereNode>> ParseWhere(std::string_view text) {
    // The parser throws its errors from deep in the descent; they end here.
    try {
        // The lexer finishes before the parser starts, so "a b #" reports the # at column 5, not
        // the earlier b that the grammar would refuse.
        return CParser(CLexer(text).Tokens()).Expression();
    } catch (const CParseError& error) {
        return outcome::Failure{error.Text()};
    }
}

}  // namespace filter
