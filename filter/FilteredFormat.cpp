/*
 * Wraps a document format so that its formatter sees only the records the filter keeps.
 * BeginRecord or ResumeRecord tests the row and sets a flag, which the calls for parts, vertices
 * and the record's end then follow, so one of the two has to come before them. Each formatter
 * counts in plain members and adds its counts to the format's atomic totals when destroyed;
 * AddNotes is therefore complete only once the formatters are gone.
 */
#include "filter/FilteredFormat.h"

#include "dbf/DbfRow.h"
#include "fullkml/FullKmlFormat.h"

namespace filter {

namespace {

// Passes on the calls of the records kept and swallows those of the others; every piece of a
// record larger than a chunk carries its row, so each piece is tested on its own.
class CFilteredFormatter final : public engine::IRecordFormatter {
public:
    CFilteredFormatter(CFilteredFormat& format, std::unique_ptr<engine::IRecordFormatter> inner,
                       const CRecordFilter& filter, bool passDeleted)
        : m_format(format),
          m_pInner(std::move(inner)),
          m_test(filter),
          m_bPassDeleted(passDeleted) {}
    ~CFilteredFormatter() override { m_format.Count(m_nLeftOut, m_nDeleted); }
    CFilteredFormatter(const CFilteredFormatter&) = delete;
    CFilteredFormatter& operator=(const CFilteredFormatter&) = delete;

    void Header(engine::CByteBuffer& out) override { m_pInner->Header(out); }
    void Footer(engine::CByteBuffer& out) override { m_pInner->Footer(out); }

    void BeginRecord(const engine::RecordView& record, engine::CByteBuffer& out) override {
        m_bKept = Test(record.dbfRow);
        if (m_bKept) {
            m_pInner->BeginRecord(record, out);
        } else if (dbf::IsDeletedRow(record.dbfRow)) {
            // Reached only when deleted rows are not passed on; counted apart so that the --where
            // note does not include them.
            ++m_nDeleted;
        } else {
            ++m_nLeftOut;
        }
    }
    // Repeats the test but counts nothing: BeginRecord has counted the record, and counting again
    // here would inflate the totals.
    void ResumeRecord(const engine::RecordView& record) override {
        m_bKept = Test(record.dbfRow);
        if (m_bKept) {
            m_pInner->ResumeRecord(record);
        }
    }
    void BeginPart(const engine::RecordView& record, const engine::PartView& part,
                   engine::CByteBuffer& out) override {
        if (m_bKept) {
            m_pInner->BeginPart(record, part, out);
        }
    }
    void Vertices(const engine::VertexBatch& batch, engine::CByteBuffer& out) override {
        if (m_bKept) {
            m_pInner->Vertices(batch, out);
        }
    }
    void EndPart(engine::CByteBuffer& out) override {
        if (m_bKept) {
            m_pInner->EndPart(out);
        }
    }
    void EndRecord(engine::CByteBuffer& out) override {
        if (m_bKept) {
            m_pInner->EndRecord(out);
        }
    }

private:
    bool Test(std::string_view row) {
        // The deletion flag is looked at first because Keeps refuses deleted rows. A deleted row
        // passed on here is not counted, so the notes do not report it twice.
        return (m_bPassDeleted && dbf::IsDeletedRow(row)) || m_test.Keeps(row);
    }

    CFilteredFormat& m_format;
    std::unique_ptr<engine::IRecordFormatter> m_pInner;
    CRecordTest m_test;
    bool m_bPassDeleted;
    bool m_bKept = true;
    std::uint64_t m_nLeftOut = 0;
    std::uint64_t m_nDeleted = 0;
};

}  // namespace

// Asks the inner format rather than this wrapper, whose own Needs() reports dbfRows as true in
// every case.
CFilteredFormat::CFilteredFormat(engine::IDocumentFormat& inner, const CRecordFilter& filter)
    : m_inner(inner), m_filter(filter), m_bInnerReadsRows(inner.Needs().dbfRows) {}

engine::FormatNeeds CFilteredFormat::Needs() const {
    engine::FormatNeeds needs = m_inner.Needs();
    // The filter needs the row even when the inner format writes nothing from it.
    needs.dbfRows = true;
    return needs;
}

bool CFilteredFormat::Prepare(const engine::SourceInfo& source, std::string& reason) {
    return m_inner.Prepare(source, reason);
}

std::vector<std::int32_t> CFilteredFormat::RecordOrder() {
    return m_inner.RecordOrder();
}

std::unique_ptr<engine::IRecordFormatter> CFilteredFormat::NewFormatter() {
    return std::make_unique<CFilteredFormatter>(*this, m_inner.NewFormatter(), m_filter,
                                                m_bInnerReadsRows);
}

void CFilteredFormat::Count(std::uint64_t leftOut, std::uint64_t deleted) {
    m_nLeftOut += leftOut;
    m_nDeleted += deleted;
}

void CFilteredFormat::AddNotes(std::vector<std::string>& notes) const {
    m_inner.AddNotes(notes);
    if (m_nDeleted > 0) {
        notes.push_back(fullkml::DeletedRecordsNote(m_nDeleted));
    }
    if (m_nLeftOut > 0) {
        notes.push_back(LeftOutNote(m_nLeftOut));
    }
}

std::string LeftOutNote(std::uint64_t records) {
    return records == 1
               ? "1 record that does not match --where was left out"
               : std::to_string(records) + " records that do not match --where were left out";
}

}  // namespace filter
