#pragma once
// The shapes of one conversion, spilled to an unnamed temporary file as the engine reads them:
// each record's placemark head (name, style, attributes, as the native document writes it) and
// its vertices after the transform to WGS 84, so that tiles can read any shape back later.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/OutputSink.h"
#include "engine/RecordFormatter.h"
#include "fullkml/FullKmlFormat.h"
#include "fullkml/GeometryKml.h"
#include "io/OutputFile.h"

namespace regions {

// Tags of the spill stream: a record, its height (extruded maps), a part, a batch of x/y or
// x/y/z vertices, the record's end; and the start of a polygon piece's outline.
inline constexpr char kTagRecord = 'R';
inline constexpr char kTagHeight = 'H';
inline constexpr char kTagPart = 'P';
inline constexpr char kTagVertices = 'V';
inline constexpr char kTagVerticesZ = 'W';
inline constexpr char kTagEnd = 'F';
// In a polygon's piece: the parts after it are the piece's outline, not rings.
inline constexpr char kTagOutline = 'O';
// Of a piece: the cell it was cut to (level, column, row).
inline constexpr char kTagCell = 'C';

// The native document's format with a formatter that writes the spill stream in place of KML.
class CShapeSpillFormat final : public engine::IDocumentFormat {
public:
    explicit CShapeSpillFormat(fullkml::FullKmlSettings settings) : m_native(std::move(settings)) {}

    // The spill is indexed and tiled as it comes: the records in the file's order.
    engine::FormatNeeds Needs() const override {
        engine::FormatNeeds needs = m_native.Needs();
        needs.recordOrder = false;
        return needs;
    }
    bool Prepare(const engine::SourceInfo& source, std::string& reason) override;
    std::unique_ptr<engine::IRecordFormatter> NewFormatter() override;
    void AddNotes(std::vector<std::string>& notes) const override { m_native.AddNotes(notes); }

    // The table's description made earlier in the run, as CFullKmlFormat::UseTable takes it.
    void UseTable(dbf::TableDescription table) { m_native.UseTable(std::move(table)); }
    const fullkml::CFullDocument& Document() const { return m_native.Document(); }
    const engine::SourceInfo& Source() const { return m_source; }

private:
    fullkml::CFullKmlFormat m_native;
    engine::SourceInfo m_source;
};

// The engine's sink for the spill stream: an unnamed temporary file beside the output, and
// the output file itself opened (through its temporary-and-replace rules) for the archive
// written afterwards; with no output file, an archive opened by whoever writes into it.
class CSpillSink final : public engine::IOutputSink {
public:
    explicit CSpillSink(io::COutputFile* output) : m_pOutput(output) {}
    ~CSpillSink() override;

    bool Open(const std::string& path) override;
    bool Write(const engine::EncodedChunk& chunk) override;
    // Flushes the spill; the archive is committed later, once written.
    bool Commit() override;
    void Abandon() override;
    int ErrorNumber() const override { return m_nError; }

    // The spill's descriptor for reading back; -1 before Open.
    int Descriptor() const;

private:
    io::COutputFile* m_pOutput;
    std::FILE* m_pSpill = nullptr;
    int m_nError = 0;
};

class CSpillSinkFactory final : public engine::IOutputSinkFactory {
public:
    // output: as CSpillSink takes it.
    explicit CSpillSinkFactory(io::COutputFile* output) : m_pOutput(output) {}
    std::unique_ptr<engine::IOutputSink> NewSink() override;
    // The sink the engine used, kept alive for reading the spill back.
    CSpillSink* Sink() const { return m_pSink; }

private:
    io::COutputFile* m_pOutput;
    CSpillSink* m_pSink = nullptr;
    std::vector<std::unique_ptr<CSpillSink>> m_owned;
};

// One record read back from the spill.
struct SpilledShape {
    std::int32_t index = 0;
    std::int32_t shapeType = 0;
    // The placemark's head text, a view into the bytes parsed: valid while they are.
    std::string_view head;
    std::vector<int> partStarts;
    std::vector<double> x;
    std::vector<double> y;
    std::vector<double> z;  // empty without altitudes
    int outlineFrom = -1;   // as ShapeArrays has it
    // Of a piece of a cut shape: the cell of the plan's grid it was cut to; level -1 else.
    std::int32_t cutLevel = -1;
    std::uint32_t cutColumn = 0;
    std::uint32_t cutRow = 0;
    // Extruded at height metres above the ground, in place of its altitudes.
    bool extruded = false;
    double height = 0;

    fullkml::ShapeArrays Arrays() const;
};

// Appends a record of the spill stream holding geometry under the head, index, type and
// height of shape: a piece cut from it to the cell at level, column, row.
void AppendSpillRecord(const SpilledShape& shape, std::string_view head,
                       const fullkml::ShapeArrays& geometry, std::int32_t level,
                       std::uint32_t column, std::uint32_t row, std::string& out);

// Parses one record's bytes (from its record tag to its end tag), which must outlive the
// shape's head. False on a damaged stream.
bool ParseSpilledShape(std::string_view bytes, SpilledShape& shape);

}  // namespace regions
