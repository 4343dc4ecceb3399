#pragma once
// One input of a document of several, in the default document's one style: the records of
// the wrapped format inside a Folder named after the input, in place of the document's own
// head and end, which the document around it writes.

#include <memory>
#include <string>
#include <vector>

#include "engine/RecordFormatter.h"

namespace cli {

class CFolderPartFormat final : public engine::IDocumentFormat {
public:
    // inner is borrowed for the conversion; name is the folder's, as UTF-8.
    CFolderPartFormat(engine::IDocumentFormat& inner, const std::string& name);

    engine::FormatNeeds Needs() const override { return m_inner.Needs(); }
    outcome::Status Prepare(const engine::SourceInfo& source) override {
        return m_inner.Prepare(source);
    }
    std::vector<std::int32_t> RecordOrder() override { return m_inner.RecordOrder(); }
    std::unique_ptr<engine::IRecordFormatter> NewFormatter() override;
    void AddNotes(std::vector<std::string>& notes) const override { m_inner.AddNotes(notes); }

private:
    engine::IDocumentFormat& m_inner;
    std::string m_strHead;
};

// The default document's head and end around the folders of a document of several: its
// declaration, the Document named name (UTF-8), and its one style.
std::string CombinedLinesHead(const std::string& name);
std::string CombinedLinesTail();

}  // namespace cli
