#include "fuzz/XmlCheck.h"

#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <climits>
#include <memory>
#include <string>

namespace fuzzsupport {

namespace {

struct ReaderDeleter {
    void operator()(xmlTextReader* reader) const { xmlFreeTextReader(reader); }
};
using ReaderPtr = std::unique_ptr<xmlTextReader, ReaderDeleter>;

// libxml2 reports through callbacks too; the checks only want the verdict.
void IgnoreStructuredError(void* /*context*/, xmlError* /*error*/) {}

struct Verdict {
    bool wellFormed = false;
    std::string rootName;
};

Verdict Parse(std::string_view text) {
    Verdict verdict;
    if (text.size() > static_cast<std::size_t>(INT_MAX)) {
        return verdict;
    }
    xmlInitParser();
    xmlSetStructuredErrorFunc(nullptr, IgnoreStructuredError);
    // No network, no entity substitution, no DTD loading: the text alone is judged.
    ReaderPtr reader(xmlReaderForMemory(
        text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE));
    if (!reader) {
        return verdict;
    }
    xmlTextReaderSetStructuredErrorHandler(reader.get(), IgnoreStructuredError, nullptr);
    int status = 0;
    while ((status = xmlTextReaderRead(reader.get())) == 1) {
        const int type = xmlTextReaderNodeType(reader.get());
        if (type == XML_READER_TYPE_DOCUMENT_TYPE) {
            return verdict;
        }
        if (type == XML_READER_TYPE_ELEMENT && xmlTextReaderDepth(reader.get()) == 0) {
            verdict.rootName = reinterpret_cast<const char*>(xmlTextReaderConstName(reader.get()));
        }
    }
    verdict.wellFormed = status == 0 && !verdict.rootName.empty();
    return verdict;
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

bool IsWellFormedXml(std::string_view text) {
    return Parse(text).wellFormed;
}

bool IsCompleteKml(std::string_view text) {
    if (!EndsWith(text, "</kml>") && !EndsWith(text, "</kml>\r\n")) {
        return false;
    }
    const Verdict verdict = Parse(text);
    return verdict.wellFormed && verdict.rootName == "kml";
}

}  // namespace fuzzsupport
