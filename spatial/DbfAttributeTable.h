#pragma once
// The attribute table of a shapefile, read from its dBASE (.dbf) file through shapelib.

#include <shapefil.h>

#include <cstdint>
#include <string>
#include <vector>

#include "spatial/AttributeTable.h"

class CDbfAttributeTable : public CAttributeTable {
public:
    CDbfAttributeTable(const std::string& name, const std::string& path);
    // Closes the file first, then the base deletes the store with its records.
    ~CDbfAttributeTable() override;

    bool IsLoaded() const override { return m_bLoaded; }
    // Opens the .dbf (or .DBF) file, reads its field definitions and creates an empty
    // CCachedRecordStore. Both arguments are ignored. A repeated Open first closes the file
    // and deletes the store of the previous one.
    bool Open(const bool* cancel, HWND progressWindow) override;
    // Empties the store, then adds each listed record that can be read whole; a repeated id
    // keeps the record read last. 0 at once when cancel is raised before an id (the records
    // read so far stay). Without a store (no successful Open), 0 and nothing changes.
    int LoadRecords(const std::vector<std::int32_t>& ids, const bool* cancel) override;
    // Reads nothing; option is ignored. 0 for a null source or one without a store.
    int Load(CDataSource* source, int option) override;

private:
    void Close();

    DBFHandle m_hDBF;
    bool m_bLoaded;
};
