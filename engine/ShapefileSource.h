#pragma once
// An opened shapefile as the engine reads it: the .shp and its index (the companion files the
// layer opens, regular files only), with the header and index checks shapelib's SHPOpen makes
// and the shape types the shapefile layer accepts, so that the engine refuses exactly the
// inputs the layer's Open refuses.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/RecordFormatter.h"
#include "engine/SourceInfo.h"
#include "io/ReadFile.h"

namespace engine {

struct IndexEntry {
    std::uint64_t offset;      // of the record header in the .shp, in bytes
    std::uint64_t indexBytes;  // the content length the index gives, in bytes
};

enum class SourceOpen { Opened, NotFound, NotReadable };

class CShapefileSource {
public:
    // NotFound when shpPath does not exist; NotReadable for whatever the layer's Open refuses
    // (extension, missing or broken .shx, shape type), with Error() set as the conversion
    // sets it. needs may widen the shape types and allow a missing .shx.
    SourceOpen Open(const std::string& shpPath, const FormatNeeds& needs = {});

    const SourceInfo& Info() const { return m_info; }
    const io::CReadFile& Shp() const { return m_shp; }
    std::int32_t RecordCount() const { return m_info.recordCount; }
    // The index entries from first on, up to count of them, read from the .shx in one piece.
    // False on an I/O error.
    bool ReadEntries(std::int32_t first, std::int32_t count, std::vector<IndexEntry>& out);
    // Why the last Open or ReadEntries failed, as the report words it.
    const std::string& Error() const { return m_strError; }
    // True when the index was built in memory from the .shp, there being no usable .shx.
    bool IndexedFromShp() const { return m_bIndexedFromShp; }

private:
    bool OpenFiles(const std::string& shpPath, bool indexWithoutShx);
    bool IndexShp();
    bool ReadIndexHeader();
    bool CheckEntries();

    io::CReadFile m_shp;
    io::CReadFile m_shx;
    SourceInfo m_info;
    std::string m_strError;
    bool m_bIndexedFromShp = false;
    std::vector<IndexEntry> m_shpIndex;  // when indexed from the .shp
};

}  // namespace engine
