#include "fullkml/TableDescription.h"

#include <shapefil.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>

#include <unistd.h>

#include "encoding/TextDecoder.h"
#include "encoding/TextDetector.h"
#include "spatial/Companions.h"
#include "spatial/ExactOpen.h"

namespace {

struct DbfCloser {
    void operator()(DBFInfo* hDBF) const { DBFClose(hDBF); }
};
using DbfPtr = std::unique_ptr<DBFInfo, DbfCloser>;

// The first line of a .cpg file, which is all such a file holds; empty when it cannot be read.
std::optional<std::string> ReadCpgText(const std::string& cpgPath) {
    if (cpgPath.empty()) {
        return std::nullopt;
    }
    const int descriptor = OpenRegularFile(cpgPath);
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
    text = text.substr(0, text.find_first_of("\r\n"));
    return text;
}

DetectedText DetectFromText(DBFHandle hDBF, const std::vector<DbfFieldInfo>& fields) {
    CTextDetector detector;
    for (const DbfFieldInfo& field : fields) {
        detector.Add(field.name);
    }
    const int records = DBFGetRecordCount(hDBF);
    for (int record = 0; record < records && !detector.IsDecided(); ++record) {
        const char* tuple = DBFReadTuple(hDBF, record);
        if (tuple == nullptr) {
            break;  // the file ends early; what was read has to do
        }
        const std::string_view row(tuple, static_cast<std::size_t>(hDBF->nRecordLength));
        for (const DbfFieldInfo& field : fields) {
            if (field.type == FTString) {
                detector.Add(DbfFieldText(row, field));
            }
        }
    }
    return detector.Result();
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

TableDescription DescribeTable(const std::string& dbfPath, const std::string& cpgPath,
                               const std::optional<std::string>& encoding) {
    TableDescription table;
    CodePageEvidence evidence;
    evidence.option = encoding;
    evidence.cpgText = ReadCpgText(cpgPath);
    evidence.cpgName = std::filesystem::path(cpgPath).filename().string();
    evidence.dbfName = std::filesystem::path(dbfPath).filename().string();
    const DbfPtr hDBF(dbfPath.empty() ? nullptr : OpenDbfExactly(dbfPath));
    if (hDBF == nullptr) {
        table.codePage = ChooseCodePage(evidence, [] { return DetectedText::utf8; });
        return table;
    }
    table.present = true;
    table.fields = ReadDbfFields(hDBF.get());
    evidence.languageDriver = static_cast<unsigned char>(hDBF->iLanguageDriver);
    table.codePage =
        ChooseCodePage(evidence, [&] { return DetectFromText(hDBF.get(), table.fields); });
    CTextDecoder decoder(table.codePage.codePage);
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
        if (EqualIgnoringAsciiCase(table.names[i], wanted)) {
            if (found >= 0) {
                return -1;  // ambiguous
            }
            found = static_cast<int>(i);
        }
    }
    return found;
}
