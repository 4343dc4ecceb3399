#include "tests/support/DbfFixtures.h"

#include <shapefil.h>

#include <stdexcept>

#include "tests/support/TempDir.h"

namespace testsupport {

namespace {

bool WriteValue(DBFHandle hDBF, int record, int field, const DbfField& def,
                const std::string& text) {
    if (text.empty()) {
        return DBFWriteNULLAttribute(hDBF, record, field) != 0;
    }
    switch (def.type) {
        case 'N':
        case 'F':
        case 'D':  // shapelib writes a date field as a number
            if (def.decimals == 0) {
                return DBFWriteIntegerAttribute(hDBF, record, field, std::stoi(text)) != 0;
            }
            return DBFWriteDoubleAttribute(hDBF, record, field, std::stod(text)) != 0;
        case 'L':
            return DBFWriteLogicalAttribute(hDBF, record, field, text[0]) != 0;
        default:
            return DBFWriteStringAttribute(hDBF, record, field, text.c_str()) != 0;
    }
}

void PutUint32(std::string& bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

}  // namespace

void WriteDbf(const std::string& path, const std::vector<DbfField>& fields,
              const std::vector<DbfRow>& rows) {
    DBFHandle hDBF = DBFCreate(path.c_str());
    if (hDBF == nullptr) {
        throw std::runtime_error("cannot create " + path);
    }
    bool ok = true;
    for (const DbfField& def : fields) {
        ok = ok &&
             DBFAddNativeFieldType(hDBF, def.name.c_str(), def.type, def.width, def.decimals) >= 0;
    }
    for (std::size_t r = 0; ok && r < rows.size(); ++r) {
        for (std::size_t f = 0; ok && f < fields.size(); ++f) {
            const std::string& text = f < rows[r].size() ? rows[r][f] : std::string();
            ok = WriteValue(hDBF, static_cast<int>(r), static_cast<int>(f), fields[f], text);
        }
    }
    DBFClose(hDBF);
    if (!ok) {
        throw std::runtime_error("cannot write " + path);
    }
}

void WriteFieldlessDbf(const std::string& path, int recordCount) {
    // shapelib writes the header of a table without fields but no records for it, so the
    // records (one deletion-flag byte each) are added to the file it wrote.
    DBFHandle hDBF = DBFCreate(path.c_str());
    if (hDBF == nullptr) {
        throw std::runtime_error("cannot create " + path);
    }
    DBFClose(hDBF);
    std::string bytes = ReadFileBytes(path);
    if (!bytes.empty() && bytes.back() == '\x1A') {
        bytes.pop_back();
    }
    bytes.append(static_cast<std::size_t>(recordCount), ' ');
    bytes.push_back('\x1A');
    PutUint32(bytes, 4, static_cast<std::uint32_t>(recordCount));
    WriteFileBytes(path, bytes);
}

void SetDbfRecordCount(const std::string& path, std::uint32_t count) {
    std::string bytes = ReadFileBytes(path);
    if (bytes.size() < 8) {
        throw std::runtime_error("no dBASE header in " + path);
    }
    PutUint32(bytes, 4, count);
    WriteFileBytes(path, bytes);
}

void SetDbfFieldType(const std::string& path, int field, char type) {
    std::string bytes = ReadFileBytes(path);
    // Field descriptors of 32 bytes follow the 32-byte header; the type letter is at 11.
    const std::size_t at = 32 + 32 * static_cast<std::size_t>(field) + 11;
    if (bytes.size() <= at) {
        throw std::runtime_error("no such field in " + path);
    }
    bytes[at] = type;
    WriteFileBytes(path, bytes);
}

void MarkDbfRowDeleted(const std::string& path, int row) {
    DBFHandle hDBF = DBFOpen(path.c_str(), "r+b");
    const bool ok = hDBF != nullptr && DBFMarkRecordDeleted(hDBF, row, 1) != 0;
    if (hDBF != nullptr) {
        DBFClose(hDBF);
    }
    if (!ok) {
        throw std::runtime_error("cannot mark a row deleted in " + path);
    }
}

}  // namespace testsupport
