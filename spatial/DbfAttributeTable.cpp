#include "spatial/DbfAttributeTable.h"

#include <memory>
#include <utility>

#include "io/PathHelpers.h"
#include "shp/ExactOpen.h"
#include "spatial/AttributeRecord.h"
#include "spatial/CachedRecordStore.h"
#include "spatial/DbfRecordReader.h"
#include "spatial/FieldDef.h"

namespace {

// By the dBASE type letter, so that date fields count as integers whichever type the
// shapelib in use reports for them.
std::int32_t FieldTypeCode(char letter, int decimals) {
    switch (letter) {
        case 'L':
            return kFieldOther;
        case 'N':
        case 'F':
        case 'D':
            return decimals > 0 ? kFieldReal : kFieldInteger;
        default:
            return kFieldText;
    }
}

CFieldDefList* ReadFieldDefs(DBFHandle hDBF) {
    auto defs = std::make_unique<CFieldDefList>();
    const int count = DBFGetFieldCount(hDBF);
    for (int i = 0; i < count; ++i) {
        char name[12] = {};
        int width = 0;
        int decimals = 0;
        DBFGetFieldInfo(hDBF, i, name, &width, &decimals);
        const char letter = DBFGetNativeFieldType(hDBF, i);
        defs->Add(new CFieldDef(name, FieldTypeCode(letter, decimals)));
    }
    return defs.release();
}

bool IsRaised(const bool* cancel) {
    return cancel != nullptr && *cancel;
}

}  // namespace

CDbfAttributeTable::CDbfAttributeTable(const std::string& name, const std::string& path)
    : CAttributeTable(name, path), m_hDBF(nullptr), m_bLoaded(false) {}

CDbfAttributeTable::~CDbfAttributeTable() {
    // The store borrows the handle, so the file is closed here and the store deleted after,
    // by the base destructor.
    if (m_hDBF != nullptr) {
        DBFClose(m_hDBF);
    }
}

void CDbfAttributeTable::Close() {
    if (m_hDBF != nullptr) {
        DBFClose(m_hDBF);
        m_hDBF = nullptr;
    }
    delete m_pStore;
    m_pStore = nullptr;
}

bool CDbfAttributeTable::Open(const bool* /*cancel*/, HWND /*progressWindow*/) {
    Close();
    if (!io::FileExists(m_strPath) || !io::HasExactExtension(m_strPath, ".dbf", ".DBF")) {
        return false;
    }
    m_hDBF = shp::OpenDbfExactly(m_strPath);
    if (m_hDBF == nullptr) {
        return false;
    }
    m_pStore = new CCachedRecordStore(ReadFieldDefs(m_hDBF), m_hDBF);
    return true;
}

int CDbfAttributeTable::LoadRecords(const std::vector<std::int32_t>& ids, const bool* cancel) {
    if (m_pStore == nullptr) {
        return 0;
    }
    m_bLoaded = false;
    m_pStore->RemoveAll();
    const CDbfRecordReader reader(m_hDBF);
    for (const std::int32_t id : ids) {
        if (IsRaised(cancel)) {
            return 0;
        }
        if (CAttributeRecord* record = reader.Read(id)) {
            m_pStore->Add(record);
        }
    }
    m_bLoaded = true;
    return m_pStore->GetCount();
}

int CDbfAttributeTable::Load(CDataSource* source, int /*option*/) {
    m_bLoaded = true;
    if (source == nullptr || source->GetStore() == nullptr) {
        return 0;
    }
    return source->GetStore()->GetCount();
}
