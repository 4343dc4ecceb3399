#include "spatial/DbfRecordReader.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "spatial/AttributeRecord.h"

namespace {

// A header may claim far more records than follow it; every read past the data then fails,
// and a table without fields could not tell those indices from real ones. The file size
// bounds what can be there.
int CountRecordsInFile(DBFHandle hDBF) {
    const int claimed = DBFGetRecordCount(hDBF);
    if (claimed <= 0 || hDBF->nRecordLength <= 0) {
        return std::max(claimed, 0);
    }
    if (hDBF->sHooks.FSeek(hDBF->fp, 0, SEEK_END) != 0) {
        return claimed;
    }
    const SAOffset size = hDBF->sHooks.FTell(hDBF->fp);
    const SAOffset header = static_cast<SAOffset>(hDBF->nHeaderLength);
    if (size <= header) {
        return 0;
    }
    const SAOffset whole = (size - header) / static_cast<SAOffset>(hDBF->nRecordLength);
    return whole < static_cast<SAOffset>(claimed) ? static_cast<int>(whole) : claimed;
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
