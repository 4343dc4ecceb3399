#include "engine/ShapefileSource.h"

#include <shapefil.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "io/Companions.h"
#include "io/PathHelpers.h"
#include "report/ConversionReasons.h"
#include "shp/ShapeTypes.h"
#include "shp/ShapefileBytes.h"
#include "shp/ShapefileFormat.h"

namespace engine {

namespace {

constexpr std::size_t kHeaderBytes = shp::kFileHeaderBytes;
constexpr std::size_t kEntryBytes = shp::kIndexEntryBytes;
// shapelib's sanity limits on the index.
constexpr std::int32_t kMaxRecords = 256000000;
constexpr std::int32_t kRecordsWorthASizeCheck = 1024 * 1024;
constexpr std::uint32_t kMaxOffsetWords = INT_MAX;
constexpr std::uint32_t kMaxLengthWords = INT_MAX / 2 - 4;
// Index entries checked per read at open.
constexpr std::int32_t kEntriesPerRead = 65536;

}  // namespace

SourceOpen CShapefileSource::Open(const std::string& shpPath, const FormatNeeds& needs) {
    if (!io::FileExists(shpPath)) {
        return SourceOpen::NotFound;
    }
    if (!io::HasExactExtension(shpPath, ".shp", ".SHP") ||
        !OpenFiles(shpPath, needs.indexWithoutShx) || !ReadIndexHeader() || !CheckEntries()) {
        return SourceOpen::NotReadable;
    }
    // Only a file that opened has a type to refuse.
    if (!(needs.everyShapeType ? shp::IsNativeType(m_info.shapeType)
                               : shp::IsPlainType(m_info.shapeType))) {
        m_strReason = report::RefusedShapeTypeReason(m_info.shapeType);
        return SourceOpen::NotReadable;
    }
    m_info.shpPath = shpPath;
    return SourceOpen::Opened;
}

bool CShapefileSource::OpenFiles(const std::string& shpPath, bool indexWithoutShx) {
    const std::string shp = io::CompanionPath(shpPath, ".shp");
    if (!m_shp.Open(shp)) {
        m_strReason = io::UnreadableCompanionReason(shp);
        return false;
    }
    const std::string shx = io::CompanionPath(shpPath, ".shx");
    unsigned char header[kHeaderBytes];
    if (m_shx.Open(shx)) {
        if (m_shx.ReadAt(0, header, kHeaderBytes)) {
            return true;
        }
    } else if (m_strReason = io::UnreadableCompanionReason(shx); !m_strReason.empty()) {
        return false;  // an index that is there but refused is no missing index
    }
    return indexWithoutShx && IndexShp();
}

// Walks the record headers of the .shp from the first on, each giving the next one's offset;
// the walk ends at the end of the file or at a record that runs past it (kept, so that the
// reader counts it as damaged).
bool CShapefileSource::IndexShp() {
    const std::uint64_t size = m_shp.Size();
    std::uint64_t offset = kHeaderBytes;
    unsigned char head[8];
    while (offset + sizeof head <= size && m_shpIndex.size() < std::size_t{kMaxRecords}) {
        if (!m_shp.ReadAt(offset, head, sizeof head)) {
            m_strReason = m_shp.Error();
            return false;
        }
        const std::uint64_t bytes = std::uint64_t{shp::BigEndian32(head + 4) & 0x7FFFFFFFu} * 2;
        m_shpIndex.push_back(IndexEntry{offset, bytes});
        offset += sizeof head + bytes;
    }
    m_bIndexedFromShp = true;
    return true;
}

bool CShapefileSource::ReadIndexHeader() {
    unsigned char header[kHeaderBytes];
    if (!m_shp.ReadAt(0, header, kHeaderBytes) ||
        (!m_bIndexedFromShp && !m_shx.ReadAt(0, header, kHeaderBytes))) {
        return false;
    }
    if (header[0] != 0 || header[1] != 0 || header[2] != 0x27 ||
        (header[3] != 0x0a && header[3] != 0x0d)) {
        return false;
    }
    const auto words = static_cast<std::int32_t>(shp::BigEndian32(header + 24) & 0x7FFFFFFFu);
    std::int32_t records =
        m_bIndexedFromShp ? static_cast<std::int32_t>(m_shpIndex.size()) : (words - 50) / 4;
    if (records < 0 || records > kMaxRecords) {
        return false;
    }
    // A large count must fit the index's actual size; shapelib trims it to what the file
    // holds rather than refusing the file.
    const std::uint64_t shxSize =
        m_bIndexedFromShp ? kHeaderBytes + records * std::uint64_t{kEntryBytes} : m_shx.Size();
    if (records >= kRecordsWorthASizeCheck && shxSize > kHeaderBytes &&
        shxSize / 2 < static_cast<std::uint64_t>(records) * 4 + 50) {
        records = static_cast<std::int32_t>((shxSize - kHeaderBytes) / kEntryBytes);
    }
    if (kHeaderBytes + static_cast<std::uint64_t>(records) * kEntryBytes > shxSize) {
        return false;
    }
    m_info.recordCount = records;
    // One byte, as shapelib reads it.
    m_info.shapeType = header[32];
    double bounds[8];
    for (int i = 0; i < 8; ++i) {
        bounds[i] = shp::LittleEndianDouble(header + 36 + std::ptrdiff_t{8} * i);
    }
    m_info.extent = Extent{bounds[0], bounds[1], bounds[2], bounds[3]};
    return true;
}

// shapelib refuses the whole file for one entry out of its limits.
bool CShapefileSource::CheckEntries() {
    if (m_bIndexedFromShp) {
        return true;  // offsets and lengths come from the file itself
    }
    std::vector<unsigned char> bytes;
    for (std::int32_t first = 0; first < m_info.recordCount; first += kEntriesPerRead) {
        const std::int32_t count = std::min(kEntriesPerRead, m_info.recordCount - first);
        bytes.resize(static_cast<std::size_t>(count) * kEntryBytes);
        if (!m_shx.ReadAt(kHeaderBytes + std::uint64_t{kEntryBytes} * first, bytes.data(),
                          bytes.size())) {
            return false;
        }
        for (std::int32_t i = 0; i < count; ++i) {
            const unsigned char* entry = bytes.data() + kEntryBytes * i;
            if (shp::BigEndian32(entry) > kMaxOffsetWords ||
                shp::BigEndian32(entry + 4) > kMaxLengthWords) {
                return false;
            }
        }
    }
    return true;
}

bool CShapefileSource::ReadEntries(std::int32_t first, std::int32_t count,
                                   std::vector<IndexEntry>& out) {
    if (m_bIndexedFromShp) {
        out.assign(m_shpIndex.begin() + first, m_shpIndex.begin() + first + count);
        return true;
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(count) * kEntryBytes);
    if (!m_shx.ReadAt(kHeaderBytes + std::uint64_t{kEntryBytes} * first, bytes.data(),
                      bytes.size())) {
        m_strReason = m_shx.Error();
        return false;
    }
    out.clear();
    for (std::int32_t i = 0; i < count; ++i) {
        const unsigned char* entry = bytes.data() + kEntryBytes * i;
        out.push_back(IndexEntry{std::uint64_t{shp::BigEndian32(entry)} * 2,
                                 std::uint64_t{shp::BigEndian32(entry + 4)} * 2});
    }
    return true;
}

}  // namespace engine
