#include "fuzz/XmlCheck.h"

#include <string>
#include <vector>

namespace fuzzsupport {

namespace {

bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t trail = 0;
        if (lead < 0x80) {
            trail = 0;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            trail = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            trail = 2;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            trail = 3;
        } else {
            return false;
        }
        if (text.size() - i <= trail) {
            return false;
        }
        for (std::size_t k = 1; k <= trail; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += trail + 1;
    }
    return true;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool IsNameChar(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// A cursor over the document; every Read/Skip operation fails without moving on bad input.
class XmlReader {
public:
    explicit XmlReader(std::string_view text) : m_text(text) {}

    bool ReadDocument() {
        if (Starts("<?xml") && !SkipProcessingInstruction()) {
            return false;
        }
        if (!SkipMisc()) {
            return false;
        }
        if (!ReadElement()) {
            return false;
        }
        return SkipMisc() && m_pos == m_text.size();
    }

    const std::string& RootName() const { return m_root; }

private:
    bool AtEnd() const { return m_pos >= m_text.size(); }
    char Peek() const { return m_text[m_pos]; }
    bool Starts(std::string_view prefix) const {
        return m_text.substr(m_pos, prefix.size()) == prefix;
    }

    void SkipBlanks() {
        while (!AtEnd() && IsBlank(Peek())) {
            ++m_pos;
        }
    }

    // Skips to just past terminator; false when it never comes.
    bool SkipPast(std::string_view terminator) {
        const std::size_t end = m_text.find(terminator, m_pos);
        if (end == std::string_view::npos) {
            return false;
        }
        m_pos = end + terminator.size();
        return true;
    }

    bool SkipComment() {
        m_pos += 4;
        const std::size_t end = m_text.find("--", m_pos);
        if (end == std::string_view::npos || m_text.substr(end, 3) != "-->") {
            return false;
        }
        m_pos = end + 3;
        return true;
    }

    bool SkipProcessingInstruction() {
        m_pos += 2;
        if (!ReadName()) {
            return false;
        }
        return SkipPast("?>");
    }

    // Blanks, comments and processing instructions outside the root element.
    bool SkipMisc() {
        for (;;) {
            SkipBlanks();
            if (Starts("<!--")) {
                if (!SkipComment()) {
                    return false;
                }
            } else if (Starts("<?")) {
                if (Starts("<?xml") || !SkipProcessingInstruction()) {
                    return false;
                }
            } else {
                return true;
            }
        }
    }

    bool ReadName(std::string* name = nullptr) {
        const std::size_t start = m_pos;
        if (AtEnd() || !IsNameStart(Peek())) {
            return false;
        }
        while (!AtEnd() && IsNameChar(Peek())) {
            ++m_pos;
        }
        if (name != nullptr) {
            name->assign(m_text.substr(start, m_pos - start));
        }
        return true;
    }

    bool ReadReference() {
        ++m_pos;
        const std::size_t end = m_text.find(';', m_pos);
        if (end == std::string_view::npos) {
            return false;
        }
        const std::string_view body = m_text.substr(m_pos, end - m_pos);
        m_pos = end + 1;
        if (body == "lt" || body == "gt" || body == "amp" || body == "apos" || body == "quot") {
            return true;
        }
        if (body.size() < 2 || body[0] != '#') {
            return false;
        }
        const bool hex = body[1] == 'x';
        const std::string_view digits = body.substr(hex ? 2 : 1);
        if (digits.empty()) {
            return false;
        }
        for (char c : digits) {
            const bool digit = c >= '0' && c <= '9';
            const bool hexLetter = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
            if (!digit && !(hex && hexLetter)) {
                return false;
            }
        }
        return true;
    }

    // Control characters other than tab, line feed and carriage return are not XML text.
    static bool IsForbiddenChar(char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 && c != '\t' && c != '\n' && c != '\r';
    }

    bool ReadAttributeValue() {
        if (AtEnd() || (Peek() != '"' && Peek() != '\'')) {
            return false;
        }
        const char quote = Peek();
        ++m_pos;
        while (!AtEnd() && Peek() != quote) {
            if (Peek() == '<' || IsForbiddenChar(Peek())) {
                return false;
            }
            if (Peek() == '&') {
                if (!ReadReference()) {
                    return false;
                }
            } else {
                ++m_pos;
            }
        }
        if (AtEnd()) {
            return false;
        }
        ++m_pos;
        return true;
    }

    // A start tag after its '<'; selfClosing tells whether it ended with "/>".
    bool ReadStartTag(std::string& name, bool& selfClosing) {
        if (!ReadName(&name)) {
            return false;
        }
        std::vector<std::string> attributes;
        for (;;) {
            const std::size_t before = m_pos;
            SkipBlanks();
            if (Starts("/>") || Starts(">")) {
                selfClosing = Starts("/>");
                m_pos += selfClosing ? 2 : 1;
                return true;
            }
            std::string attribute;
            if (m_pos == before || !ReadName(&attribute)) {
                return false;
            }
            for (const auto& seen : attributes) {
                if (seen == attribute) {
                    return false;
                }
            }
            attributes.push_back(attribute);
            SkipBlanks();
            if (AtEnd() || Peek() != '=') {
                return false;
            }
            ++m_pos;
            SkipBlanks();
            if (!ReadAttributeValue()) {
                return false;
            }
        }
    }

    bool ReadEndTag(const std::string& expected) {
        m_pos += 2;
        std::string name;
        if (!ReadName(&name) || name != expected) {
            return false;
        }
        SkipBlanks();
        if (AtEnd() || Peek() != '>') {
            return false;
        }
        ++m_pos;
        return true;
    }

    bool ReadCharData() {
        if (Starts("]]>") || IsForbiddenChar(Peek())) {
            return false;
        }
        if (Peek() == '&') {
            return ReadReference();
        }
        ++m_pos;
        return true;
    }

    // The root element and everything inside it, with an explicit stack of open tags.
    bool ReadElement() {
        if (AtEnd() || Peek() != '<') {
            return false;
        }
        std::vector<std::string> open;
        do {
            if (AtEnd()) {
                return false;
            }
            bool ok = true;
            if (Starts("</")) {
                ok = !open.empty() && ReadEndTag(open.back());
                if (ok) {
                    open.pop_back();
                }
            } else if (Starts("<!--")) {
                ok = SkipComment();
            } else if (Starts("<![CDATA[")) {
                ok = SkipPast("]]>");
            } else if (Starts("<?")) {
                ok = !Starts("<?xml") && SkipProcessingInstruction();
            } else if (Starts("<!")) {
                ok = false;
            } else if (Peek() == '<') {
                ++m_pos;
                std::string name;
                bool selfClosing = false;
                ok = ReadStartTag(name, selfClosing);
                if (ok && m_root.empty()) {
                    m_root = name;
                }
                if (ok && !selfClosing) {
                    open.push_back(name);
                }
            } else {
                ok = !open.empty() && ReadCharData();
            }
            if (!ok) {
                return false;
            }
        } while (!open.empty());
        return true;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    std::string m_root;
};

}  // namespace

bool IsWellFormedXml(std::string_view text) {
    if (!IsValidUtf8(text)) {
        return false;
    }
    XmlReader reader(text);
    return reader.ReadDocument();
}

bool IsCompleteKml(std::string_view text) {
    constexpr std::string_view kEndTag = "</kml>";
    if (text.size() < kEndTag.size() || text.substr(text.size() - kEndTag.size()) != kEndTag) {
        return false;
    }
    if (!IsValidUtf8(text)) {
        return false;
    }
    XmlReader reader(text);
    return reader.ReadDocument() && reader.RootName() == "kml";
}

}  // namespace fuzzsupport
