#pragma once
// The record formatter extension point: turns decoded records into document bytes. A
// document format makes one formatter per worker thread; each formatter only ever sees the
// records of the chunks its worker formats, in record order within a chunk, and writes into
// the chunk's buffer. The ordered writer puts the chunks together, so the document is the
// header, every record in file order, then the footer.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ByteBuffer.h"
#include "engine/SourceInfo.h"
#include "platform/Result.h"
#include "spatial/SpatialTypes.h"

namespace engine {

// One record that the reader accepted (records it skips never reach a formatter).
struct RecordView {
    std::int32_t index = 0;      // record number in the file, from 0
    std::int32_t shapeType = 0;  // the record's own shape type, shapelib's numbering
    // Parts as shapelib reports them: 0 for points, multipoints and null shapes.
    std::int32_t partCount = 0;
    std::int32_t vertexCount = 0;
    // The bounds stored in the record (for a point, the point itself; zeros for a null shape).
    Extent bounds{};
    // The record's raw .dbf row, deletion flag included, when the format asked for rows and
    // the table holds one for this record; empty otherwise.
    std::string_view dbfRow;
};

// Part number of the one pseudo-part through which the vertices of a record without parts
// (point, multipoint) reach a formatter that asked for them.
inline constexpr std::int32_t kNoPart = -1;

struct PartView {
    std::int32_t index = 0;  // from 0, or kNoPart
    // shapelib's part type: SHPP_RING for arcs and polygons, the stored type for multipatches.
    std::int32_t partType = 0;
    std::int32_t vertexCount = 0;
};

// A run of consecutive vertices of one part, decoded into the worker's own arrays (and
// already through the vertex transform, if any). A part comes in as many batches as it
// needs, in order; the arrays are valid only during the call.
struct VertexBatch {
    const double* x = nullptr;
    const double* y = nullptr;
    const double* z = nullptr;  // only when the format asked for z and the record has it
    std::int32_t first = 0;     // index within the part of x[0]
    std::int32_t count = 0;
};

// What a format needs from the reader beyond parts and x/y vertices.
struct FormatNeeds {
    bool dbfRows = false;  // RecordView::dbfRow
    bool zValues = false;  // VertexBatch::z for Z records
    // Vertices of points and multipoints, as part kNoPart. A line or polygon record with
    // vertices but no parts has no geometry, as GDAL reads it: its vertices reach no formatter.
    bool partlessVertices = false;
    // Files of every shape type but MultiPatch: multipoints and the Z and M variants too.
    bool everyShapeType = false;
    // A missing or unreadable .shx is no refusal: the .shp is indexed by reading it through.
    bool indexWithoutShx = false;
    // Polygon records reach one formatter whole, however large, for formats that must see
    // every ring of a record before writing any (the record is then held in memory).
    bool wholePolygons = false;
    // Each record is written by its own type: records of another family than the file's (a
    // point in a line file) and multipatches, which the document cannot hold, are skipped and
    // counted by type instead of reaching a formatter.
    bool ownFamilyRecords = false;
    // The format may want its records in another order than the file's (see RecordOrder).
    bool recordOrder = false;
};

// Per worker; never shared between threads. Calls for one record come in this order:
// BeginRecord, then for each part BeginPart, Vertices (zero or more times), EndPart; then
// EndRecord.
class IRecordFormatter {
public:
    virtual ~IRecordFormatter() = default;

    // The bytes before the first record; asked of one formatter only.
    virtual void Header(CByteBuffer& out) = 0;
    virtual void BeginRecord(const RecordView& record, CByteBuffer& out) = 0;
    // A record larger than a chunk comes in pieces that may reach different workers' formatters:
    // a piece after the first starts with this call in place of BeginRecord (and, when it
    // continues a part, with Vertices in place of BeginPart).
    virtual void ResumeRecord(const RecordView& /*record*/) {}
    virtual void BeginPart(const RecordView& record, const PartView& part, CByteBuffer& out) = 0;
    virtual void Vertices(const VertexBatch& batch, CByteBuffer& out) = 0;
    virtual void EndPart(CByteBuffer& out) = 0;
    virtual void EndRecord(CByteBuffer& out) = 0;
    // The bytes after the last record; asked of one formatter only.
    virtual void Footer(CByteBuffer& out) = 0;
};

// A kind of document: shared by all workers of one conversion, it makes their formatters.
class IDocumentFormat {
public:
    virtual ~IDocumentFormat() = default;

    virtual FormatNeeds Needs() const { return {}; }
    // Once per conversion, before the first NewFormatter. A failure refuses the input; its
    // reason is a line for the user (for example why the table cannot be used).
    virtual outcome::Status Prepare(const SourceInfo& /*source*/) { return {}; }
    // The record numbers in the order the records are to reach the formatters, each once, or
    // empty for file order. Asked once after Prepare, only of a format whose needs say so, and
    // only when the engine can follow any order (no two records of the index share bytes, so
    // that the order changes nothing of which records are accepted): the records then come in
    // this order, cut into chunks as ever.
    virtual std::vector<std::int32_t> RecordOrder() { return {}; }
    // One per worker. Called from the thread that starts the conversion.
    virtual std::unique_ptr<IRecordFormatter> NewFormatter() = 0;
    // After every worker is done: lines that tell the user something about the document (not
    // problems), in the order they are to be printed. Formatters that count things for such
    // notes keep their counts here, thread-safely, or in themselves until they are destroyed.
    virtual void AddNotes(std::vector<std::string>& /*notes*/) const {}
};

}  // namespace engine
