#pragma once
// The root of data sources that hold records rather than geometries.

#include <cstdint>
#include <string>

#include "platform/WindowMessages.h"
#include "spatial/DataSource.h"

class CTableSource : public CDataSource {
public:
    CTableSource(const std::string& name, const std::string& path, std::int32_t kind)
        : CDataSource(name, path, kind) {}
    ~CTableSource() override = default;

    bool IsLoaded() const override = 0;
    // cancel: a caller-owned flag, true means stop; null is never raised.
    virtual bool Open(const bool* cancel, HWND progressWindow) = 0;
};
