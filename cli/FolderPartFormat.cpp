/*
 * Wraps a document format so that its records come out as one Folder of a larger document.
 * CFolderPartFormat builds the folder's head once and gives it to every formatter it makes; the
 * formatter writes that head and the closing tag itself and passes the calls for records, parts
 * and vertices on unchanged. CombinedLinesHead and CombinedLinesTail supply the text around the
 * folders.
 */
#include "cli/FolderPartFormat.h"

#include "encoding/XmlText.h"
#include "kml/KmlPieces.h"

namespace cli {

namespace {

class CFolderPartFormatter final : public engine::IRecordFormatter {
public:
    CFolderPartFormatter(std::unique_ptr<engine::IRecordFormatter> inner, const std::string& head)
        : m_pInner(std::move(inner)), m_head(head) {}

    // The inner Header and Footer are not called, so the inner formatter cannot depend on them to
    // set up or finish its records.
    void Header(engine::CByteBuffer& out) override { out.Append(m_head); }
    void Footer(engine::CByteBuffer& out) override { out.Append("</Folder>\r\n"); }
    void BeginRecord(const engine::RecordView& record, engine::CByteBuffer& out) override {
        m_pInner->BeginRecord(record, out);
    }
    void ResumeRecord(const engine::RecordView& record) override { m_pInner->ResumeRecord(record); }
    void BeginPart(const engine::RecordView& record, const engine::PartView& part,
                   engine::CByteBuffer& out) override {
        m_pInner->BeginPart(record, part, out);
    }
    void Vertices(const engine::VertexBatch& batch, engine::CByteBuffer& out) override {
        m_pInner->Vertices(batch, out);
    }
    void EndPart(engine::CByteBuffer& out) override { m_pInner->EndPart(out); }
    void EndRecord(engine::CByteBuffer& out) override { m_pInner->EndRecord(out); }

private:
    std::unique_ptr<engine::IRecordFormatter> m_pInner;
    // Refers to the m_strHead of the format that made this formatter, so that format must outlive
    // it.
    const std::string& m_head;
};

std::string NameElement(const std::string& name) {
    std::string escaped;
    // A name may hold characters such as & or <, which would break the XML if written as they are.
    encoding::AppendXmlEscaped(name, escaped);
    return "<name>" + escaped + "</name>\r\n";
}

}  // namespace

CFolderPartFormat::CFolderPartFormat(engine::IDocumentFormat& inner, const std::string& name)
    : m_inner(inner), m_strHead("<Folder>\r\n" + NameElement(name)) {}

std::unique_ptr<engine::IRecordFormatter> CFolderPartFormat::NewFormatter() {
    return std::make_unique<CFolderPartFormatter>(m_inner.NewFormatter(), m_strHead);
}

std::string CombinedLinesHead(const std::string& name) {
    return kml::OnDisk(kml::kHeader) + NameElement(name) + kml::OnDisk(kml::kStyle);
}

std::string CombinedLinesTail() {
    return kml::OnDisk(kml::kClosing);
}

}  // namespace cli
