#include "dbf/TableDescription.h"

#include <shapefil.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

#include <unistd.h>

#include "dbf/TableRows.h"
#include "encoding/TextDecoder.h"
#include "encoding/TextDetector.h"
#include "io/Companions.h"
#include "io/PathHelpers.h"
#include "platform/AsciiCase.h"
#include "shp/ExactOpen.h"

namespace dbf {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

struct DbfCloser {
    void operator()(DBFInfo* hDBF) const { DBFClose(hDBF); }
};
using DbfPtr = std::unique_ptr<DBFInfo, DbfCloser>;

// The first line of a .cpg file, which is all such a file holds; empty when it cannot be read.
std::optional<std::string> ReadCpgText(const std::string& cpgPath) {
    if (cpgPath.empty()) {
        return std::nullopt;
    }
    const int descriptor = io::OpenRegularFile(cpgPath);
    if (descriptor < 0) {
        return std::nullopt;
    }
    char buffer[256];
    const ssize_t size = ::read(descriptor, buffer, sizeof buffer);
    ::close(descriptor);
    if (size < 0) {
        return std::nullopt;
    }
    std::string text(buffer, static_cast<std::size_t>(size));
    // A NUL ends the name, as it does for every tool that reads the file as a C string.
    text = text.substr(0, text.find_first_of(std::string_view("\r\n\0", 3)));
    // Editors on Windows put a byte-order mark before the name; it is no part of it.
    if (text.rfind(kUtf8Bom, 0) == 0) {
        text.erase(0, kUtf8Bom.size());
    }
    return text;
}

// A table of ASCII text never settles the guess, so it is read through to its end before the
// first record is converted.
encoding::DetectedText DetectFromText(const std::string& dbfPath,
                                      const std::vector<DbfFieldInfo>& fields) {
    encoding::CTextDetector detector;
    for (const DbfFieldInfo& field : fields) {
        detector.Add(field.name);
    }
    if (detector.IsDecided()) {
        return detector.Result();
    }
    // A table whose rows cannot be read, or that ends early, is guessed from what was read.
    ForEachTableRow(dbfPath, [&](std::uint32_t, std::string_view row) {
        for (const DbfFieldInfo& field : fields) {
            if (field.type == FTString) {
                detector.Add(DbfFieldText(row, field));
            }
        }
        return !detector.IsDecided();
    });
    return detector.Result();
}

}  // namespace

TableDescription DescribeTable(const std::string& dbfPath, const std::string& cpgPath,
                               const std::optional<std::string>& encoding) {
    TableDescription table;
    encoding::CodePageEvidence evidence;
    evidence.option = encoding;
    evidence.cpgText = ReadCpgText(cpgPath);
    evidence.cpgName = io::GetFileName(cpgPath);
    evidence.dbfName = io::GetFileName(dbfPath);
    const DbfPtr hDBF(dbfPath.empty() ? nullptr : shp::OpenDbfExactly(dbfPath));
    if (hDBF == nullptr) {
        table.codePage =
            encoding::ChooseCodePage(evidence, [] { return encoding::DetectedText::utf8; });
        return table;
    }
    table.present = true;
    table.fields = ReadDbfFields(hDBF.get());
    evidence.languageDriver = static_cast<unsigned char>(hDBF->iLanguageDriver);
    table.codePage =
        encoding::ChooseCodePage(evidence, [&] { return DetectFromText(dbfPath, table.fields); });
    encoding::CTextDecoder decoder(table.codePage.codePage);
    for (const DbfFieldInfo& field : table.fields) {
        std::string name;
        decoder.Append(field.name, name);
        table.names.push_back(std::move(name));
    }
    return table;
}

int FindField(const TableDescription& table, std::string_view wanted) {
    const auto exact = std::find(table.names.begin(), table.names.end(), wanted);
    if (exact != table.names.end()) {
        return static_cast<int>(exact - table.names.begin());
    }
    int found = -1;
    for (std::size_t i = 0; i < table.names.size(); ++i) {
        if (ascii::EqualIgnoringCase(table.names[i], wanted)) {
            if (found >= 0) {
                return -1;  // ambiguous
            }
            found = static_cast<int>(i);
        }
    }
    return found;
}

std::vector<std::string> FieldsIgnoringCase(const TableDescription& table,
                                            std::string_view wanted) {
    std::vector<std::string> found;
    for (const std::string& name : table.names) {
        if (ascii::EqualIgnoringCase(name, wanted)) {
            found.push_back(name);
        }
    }
    return found;
}

}  // namespace dbf
