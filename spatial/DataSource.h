#pragma once
// The root of layers and tables: a named source opened from one path, owning one store.

#include <cstdint>
#include <string>

#include "spatial/FeatureStore.h"

class CDataSource {
public:
    CDataSource(const std::string& name, const std::string& path, std::int32_t kind)
        : m_pStore(nullptr), m_strPath(path), m_nSourceKind(kind), m_strName(name) {}
    virtual ~CDataSource() { delete m_pStore; }

    CDataSource(const CDataSource&) = delete;
    CDataSource& operator=(const CDataSource&) = delete;

    virtual bool IsLoaded() const = 0;

    // Null before a successful Open; ownership stays with the source.
    CFeatureStore* GetStore() const { return m_pStore; }

protected:
    CFeatureStore* m_pStore;
    std::string m_strPath;
    std::int32_t m_nSourceKind;
    std::string m_strName;
};
