#pragma once
// A table of attribute records, one per shape of a layer, that a layer can be given.

#include <cstdint>
#include <string>
#include <vector>

#include "spatial/TableSource.h"

class CAttributeTable : public CTableSource {
public:
    CAttributeTable(const std::string& name, const std::string& path)
        : CTableSource(name, path, 1) {}
    ~CAttributeTable() override = default;

    // Fills the store with the records of the listed zero-based record numbers; the number
    // of records held afterwards, or 0 when cancelled.
    virtual int LoadRecords(const std::vector<std::int32_t>& ids, const bool* cancel) = 0;
    // Marks the table loaded; the number of features in the source's store.
    virtual int Load(CDataSource* source, int option) = 0;
};
