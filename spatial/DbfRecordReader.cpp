#include "spatial/DbfRecordReader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "spatial/AttributeRecord.h"

namespace {

constexpr char kEndOfFile = '\x1A';

// -1 when the size cannot be told.
std::int64_t FileSize(DBFHandle hDBF) {
    if (hDBF->sHooks.FSeek(hDBF->fp, 0, SEEK_END) != 0) {
        return -1;
    }
    const SAOffset size = hDBF->sHooks.FTell(hDBF->fp);
    return size > static_cast<SAOffset>(INT64_MAX) ? -1 : static_cast<std::int64_t>(size);
}

bool EndsWithEndOfFileMark(DBFHandle hDBF, std::int64_t size) {
    char last = 0;
    return size > 0 &&
           hDBF->sHooks.FSeek(hDBF->fp, static_cast<SAOffset>(size - 1), SEEK_SET) == 0 &&
           hDBF->sHooks.FRead(&last, 1, 1, hDBF->fp) == 1 && last == kEndOfFile;
}

// A header may claim far more records than follow it; every read past the data then fails,
// and a table without fields could not tell those indices from real ones. The file size
// bounds what can be there. shapelib seeks before each read, so moving the file position
// here is harmless.
int CountRecordsInFile(DBFHandle hDBF) {
    const int claimed = DBFGetRecordCount(hDBF);
    const std::int64_t recordLength = hDBF->nRecordLength;
    if (claimed <= 0 || recordLength <= 0) {
        return std::max(claimed, 0);
    }
    std::int64_t data = FileSize(hDBF);
    if (data < 0) {
        return claimed;
    }
    data -= hDBF->nHeaderLength;
    if (data / recordLength >= claimed) {
        return claimed;
    }
    // The header is wrong, so the end-of-file mark is not taken for a record either (it
    // would complete one of one byte, as in a table without fields).
    if (EndsWithEndOfFileMark(hDBF, data + hDBF->nHeaderLength)) {
        --data;
    }
    return data > 0 ? static_cast<int>(data / recordLength) : 0;
}

}  // namespace

CDbfRecordReader::CDbfRecordReader(DBFHandle hDBF)
    : m_hDBF(hDBF), m_nRecordCount(CountRecordsInFile(hDBF)) {}

CAttributeRecord* CDbfRecordReader::Read(std::int32_t id) const {
    if (id < 0 || id >= m_nRecordCount) {
        return nullptr;
    }
    auto record = std::make_unique<CAttributeRecord>(id);
    const int fieldCount = DBFGetFieldCount(m_hDBF);
    for (int field = 0; field < fieldCount; ++field) {
        const char* text = DBFReadStringAttribute(m_hDBF, id, field);
        if (text == nullptr) {
            return nullptr;
        }
        record->AddValue(text);
    }
    return record.release();
}
