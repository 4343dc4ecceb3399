#pragma once
// A record store over an open dBASE file: records are read on demand and cached, a
// sequential walk drops the cache once it grows past 1000 records. GetById and MoveNext are
// serialised, so threads may share them; a record another thread's MoveNext may evict is
// valid only until then, and Add, RemoveAll and MoveFirst are for one thread at a time.

#include <shapefil.h>

#include <cstdint>

#include "spatial/AttributeRecord.h"
#include "spatial/DbfRecordReader.h"
#include "spatial/RecordStore.h"
#include "spatial/SectionLock.h"

class CCachedRecordStore : public CRecordStore {
public:
    // Takes ownership of the field definitions and borrows the handle, which the caller
    // closes only after the store is gone or no longer read.
    CCachedRecordStore(CFieldDefList* fieldDefs, DBFHandle hDBF);
    ~CCachedRecordStore() override = default;

    void MoveFirst() override;
    // The next record of the file; drops the whole cache first when it holds more than
    // kCacheLimit records, so records from earlier calls may be gone. Null past the end.
    // Safe to call from several threads at once: each call takes the next record.
    CAttributeRecord* MoveNext() override;
    // The cached record, or else the record read from the file and cached; null when it
    // cannot be read whole. Safe to call from several threads at once.
    CAttributeRecord* GetById(std::uint32_t id) override;

    static constexpr int kCacheLimit = 1000;

private:
    // The cached record, or else the one read and cached; the caller holds the lock.
    CAttributeRecord* FindOrRead(std::uint32_t id);

    // Holds the borrowed handle; every read of the file goes through it.
    CDbfRecordReader m_reader;
    CSectionLock m_lock;
    std::int32_t m_nNextRecord;
};
