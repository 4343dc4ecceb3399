#pragma once
// Reads whole attribute records from an open dBASE file, for the index range that the file's
// data really holds.

#include <shapefil.h>

#include <cstdint>

class CAttributeRecord;

class CDbfRecordReader {
public:
    // Borrows the handle; the caller keeps it open while the reader is used.
    explicit CDbfRecordReader(DBFHandle hDBF);

    // The header's record count, capped at the number of whole records the file holds.
    int GetRecordCount() const { return m_nRecordCount; }
    // A new record with every field's text, or null when the index lies outside the file or
    // a field cannot be read. Each text is copied before the next read reuses shapelib's buffer.
    CAttributeRecord* Read(std::int32_t id) const;

private:
    DBFHandle m_hDBF;
    int m_nRecordCount;
};
