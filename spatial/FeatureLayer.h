#pragma once
// The abstract layer: a data source of geometries that can be opened, loaded and linked to
// an attribute table.

#include <string>

#include "platform/WindowMessages.h"
#include "spatial/DataSource.h"
#include "spatial/SpatialTypes.h"

class CAttributeTable;

class CFeatureLayer : public CDataSource {
public:
    CFeatureLayer(const std::string& name, const std::string& path, std::int32_t kind)
        : CDataSource(name, path, kind), m_pAttributeTable(nullptr) {}
    ~CFeatureLayer() override = default;

    // cancel points to a caller-owned flag read before each record (true: stop); null
    // means the load is never cancelled.
    virtual bool Open(const bool* cancel, HWND progressWindow, int option) = 0;
    virtual void GetExtent(Extent* extent) const = 0;
    virtual int Load(const Extent* area, const bool* cancel, HWND progressWindow, int option) = 0;
    virtual void SetExtent(const Extent* /*extent*/) {}

    // The layer neither uses nor deletes the table; whoever created both deletes it.
    void SetAttributeTable(CAttributeTable* table) { m_pAttributeTable = table; }
    CAttributeTable* GetAttributeTable() const { return m_pAttributeTable; }

protected:
    CAttributeTable* m_pAttributeTable;
};
