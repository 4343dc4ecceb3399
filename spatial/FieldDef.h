#pragma once
// The field definitions of an attribute table: name and type code of each field, in order.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Type codes an attribute table gives its fields.
inline constexpr std::int32_t kFieldText = 0;
inline constexpr std::int32_t kFieldInteger = 1;
inline constexpr std::int32_t kFieldReal = 2;
inline constexpr std::int32_t kFieldOther = 99;

class CFieldDef {
public:
    CFieldDef(const std::string& name, std::int32_t type)
        : m_strName(name), m_nType(type), m_bFlag(true) {}
    virtual ~CFieldDef() = default;

    CFieldDef(const CFieldDef&) = delete;
    CFieldDef& operator=(const CFieldDef&) = delete;

    const std::string& GetName() const { return m_strName; }
    std::int32_t GetType() const { return m_nType; }
    bool GetFlag() const { return m_bFlag; }

private:
    std::string m_strName;
    std::int32_t m_nType;
    bool m_bFlag;
};

// Owns the definitions added to it.
class CFieldDefList {
public:
    CFieldDefList() = default;
    virtual ~CFieldDefList();

    CFieldDefList(const CFieldDefList&) = delete;
    CFieldDefList& operator=(const CFieldDefList&) = delete;

    void Add(CFieldDef* def) { m_defs.push_back(def); }
    std::size_t GetCount() const { return m_defs.size(); }
    // The definition at index, or null past the end.
    const CFieldDef* GetAt(std::size_t index) const;

private:
    std::vector<CFieldDef*> m_defs;
};
