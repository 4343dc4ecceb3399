#pragma once
// The root of every feature, geometries and attribute records alike: an id that stores
// find features by.

#include <cstdint>

class CFeature {
public:
    explicit CFeature(std::int32_t id) : m_nId(id) {}
    virtual ~CFeature() = default;

    CFeature(const CFeature&) = delete;
    CFeature& operator=(const CFeature&) = delete;

    std::int32_t GetId() const { return m_nId; }

protected:
    std::int32_t m_nId;
};
