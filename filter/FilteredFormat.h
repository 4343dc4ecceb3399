#pragma once
// A document format that writes only the records a --where filter keeps: it wraps the format
// of the document, reads every record's row for the test, and counts what it left out.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/RecordFormatter.h"
#include "filter/RecordFilter.h"

namespace filter {

class CFilteredFormat final : public engine::IDocumentFormat {
public:
    // inner and filter are borrowed for the conversion.
    CFilteredFormat(engine::IDocumentFormat& inner, const CRecordFilter& filter);

    engine::FormatNeeds Needs() const override;
    outcome::Status Prepare(const engine::SourceInfo& source) override;
    std::vector<std::int32_t> RecordOrder() override;
    std::unique_ptr<engine::IRecordFormatter> NewFormatter() override;
    void AddNotes(std::vector<std::string>& notes) const override;

    // Formatters hand in their counts when they are destroyed.
    void Count(std::uint64_t leftOut, std::uint64_t deleted);

private:
    engine::IDocumentFormat& m_inner;
    const CRecordFilter& m_filter;
    // A format that reads the rows itself leaves out the deleted ones, and tells of them.
    bool m_bInnerReadsRows = false;
    std::atomic<std::uint64_t> m_nLeftOut{0};
    std::atomic<std::uint64_t> m_nDeleted{0};
};

// "3 records that do not match --where were left out".
std::string LeftOutNote(std::uint64_t records);

}  // namespace filter
