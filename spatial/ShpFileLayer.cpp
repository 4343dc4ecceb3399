#include "spatial/ShpFileLayer.h"

#include <algorithm>
#include <cstdio>

#include "io/PathHelpers.h"
#include "shp/ExactOpen.h"
#include "shp/RecordAcceptance.h"
#include "shp/ShapefileFormat.h"
#include "spatial/ShpGeometry.h"

namespace {

// shapelib's shape type to the kind of geometry; false for the types the layer refuses.
bool KindOfShapeType(int shapeType, GeometryKind& kind) {
    switch (shapeType) {
        case SHPT_POLYGON:
            kind = kGeometryPolygon;
            return true;
        case SHPT_ARC:
            kind = kGeometryLine;
            return true;
        case SHPT_POINT:
            kind = kGeometryPoint;
            return true;
        default:
            return false;
    }
}

// A load posts about one message per twentieth of the records.
constexpr int kProgressSteps = 20;
constexpr int kPercentPerStep = 5;
constexpr std::uint64_t kUnknownPosition = UINT64_MAX;

std::uint64_t StreamBytes(SHPHandle hSHP) {
    SAHooks& io = hSHP->sHooks;
    if (io.FSeek(hSHP->fpSHP, 0, SEEK_END) != 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(io.FTell(hSHP->fpSHP));
}

}  // namespace

CShpFileLayer::CShpFileLayer(const std::string& name, const std::string& path)
    : CShapeLayer(name, path, 1),
      m_hSHP(nullptr),
      m_nEntities(0),
      m_nShapeType(SHPT_NULL),
      m_extent{},
      m_bLoaded(false),
      m_nSkippedRecords(0),
      m_nStreamPosition(kUnknownPosition),
      m_nFileBytes(0) {}

CShpFileLayer::~CShpFileLayer() {
    if (m_hSHP != nullptr) {
        SHPClose(m_hSHP);
    }
}

void CShpFileLayer::Close() {
    if (m_hSHP != nullptr) {
        SHPClose(m_hSHP);
        m_hSHP = nullptr;
    }
    delete m_pStore;
    m_pStore = nullptr;
    m_nShapeType = SHPT_NULL;
    m_bLoaded = false;
    m_nSkippedRecords = 0;
    m_nStreamPosition = kUnknownPosition;
    m_nFileBytes = 0;
}

bool CShpFileLayer::Open(const bool* /*cancel*/, HWND /*progressWindow*/, int /*option*/) {
    Close();
    if (!io::FileExists(m_strPath) || !io::HasExactExtension(m_strPath, ".shp", ".SHP")) {
        return false;
    }
    m_hSHP = shp::OpenShapefileExactly(m_strPath);
    if (m_hSHP == nullptr) {
        return false;
    }
    double minBound[4] = {};
    double maxBound[4] = {};
    SHPGetInfo(m_hSHP, &m_nEntities, &m_nShapeType, minBound, maxBound);
    m_extent = Extent{minBound[0], minBound[1], maxBound[0], maxBound[1]};
    m_nFileBytes = StreamBytes(m_hSHP);
    GeometryKind kind = kGeometryPoint;
    if (!KindOfShapeType(m_nShapeType, kind)) {
        return false;  // the handle stays open until the layer is destroyed or opened again
    }
    m_pStore = new CGeometryStore(kind, &m_extent);
    return true;
}

int CShpFileLayer::Load(const Extent* /*area*/, const bool* cancel, HWND progressWindow,
                        int /*option*/) {
    return LoadAll(cancel, progressWindow);
}

// The content length in the record's own header, in bytes, when the 8 header bytes lie inside
// the file and the length is not negative. The file's own size decides, not the one its
// header claims: a read past the end finds fewer than 8 bytes.
std::optional<std::uint64_t> CShpFileLayer::HeaderContentBytes(int record) {
    const std::uint64_t offset = m_hSHP->panRecOffset[record];
    unsigned char header[shp::kRecordHeaderBytes];
    SAHooks& io = m_hSHP->sHooks;
    // A seek costs a system call and drops the stream's buffer, which usually holds these
    // bytes already: records are mostly stored one behind the other.
    const bool there = offset == m_nStreamPosition ||
                       io.FSeek(m_hSHP->fpSHP, static_cast<SAOffset>(offset), SEEK_SET) == 0;
    m_nStreamPosition = kUnknownPosition;
    if (!there || io.FRead(header, shp::kRecordHeaderBytes, 1, m_hSHP->fpSHP) != 1) {
        return std::nullopt;
    }
    return shp::HeaderContentBytes(header);
}

// The record's shape, or null when it is damaged (shp/RecordAcceptance.h). The bytes of a
// record that turned out damaged count as read too, since shapelib reads them all before it
// refuses the record.
SHPObject* CShpFileLayer::ReadRecord(int record, shp::CRecordAcceptance& acceptance) {
    const std::optional<shp::RecordByteRange> range = acceptance.Claim(
        m_hSHP->panRecOffset[record], m_hSHP->panRecSize[record], HeaderContentBytes(record));
    if (!range) {
        return nullptr;
    }
    // shapelib decodes as many bytes as the index gives; the measured bytes never exceed that.
    m_hSHP->panRecSize[record] = static_cast<unsigned int>(shp::ContentBytes(*range));
    SHPObject* shape = SHPReadObject(m_hSHP, record);
    // shapelib read the whole record when it lies inside the file; otherwise (it accepts a
    // record 8 bytes short at the end) the stream stands somewhere else.
    m_nStreamPosition =
        shape != nullptr && range->end <= m_nFileBytes ? range->end : kUnknownPosition;
    return shape;
}

int CShpFileLayer::LoadAll(const bool* cancel, HWND progressWindow) {
    CGeometryStore* store = GetStore();
    if (store == nullptr) {
        return 0;
    }
    if (m_bLoaded) {
        return store->GetCount();
    }
    store->RemoveAll();
    m_nSkippedRecords = 0;
    const GeometryKind kind = store->GetGeometryKind();
    const int count = m_hSHP->nRecords;
    const int step = std::max(count / kProgressSteps, 1);
    int posted = 0;
    shp::CRecordAcceptance acceptance;
    for (int i = 0; i < count; ++i) {
        if (cancel != nullptr && *cancel) {
            break;
        }
        if (SHPObject* shape = ReadRecord(i, acceptance)) {
            store->Add(new CShpGeometry(i, kind, shape));
        } else {
            ++m_nSkippedRecords;
        }
        if (i % step == 0) {
            ++posted;
            const WPARAM percent = static_cast<WPARAM>(std::min(kPercentPerStep * posted, 100));
            PostMessageA(progressWindow, WM_LOAD_PROGRESS, percent,
                         reinterpret_cast<LPARAM>(&m_strName));
        }
    }
    m_bLoaded = true;
    return store->GetCount();
}
