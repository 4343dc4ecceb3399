/*
 * Builds one archive out of several inputs, each with its own tree of tiles in a numbered folder.
 * Open writes doc.kml as the first entry, AddTree then converts one input at a time into the same
 * zip writer, and Commit ends the archive with the icons and commits the output. Destroying the
 * object abandons whatever is still open.
 */
#include "regions/RegionTrees.h"

#include <algorithm>

#include "encoding/XmlText.h"
#include "engine/ByteBuffer.h"
#include "fullkml/FullDocument.h"
#include "kmz/KmzEncoder.h"

namespace regions {

namespace {

// The root of a tree of several lies in its folder, beside its other tiles.
TileNames NamesOf(std::size_t index) {
    TileNames names;
    names.folder = CRegionTrees::TreeFolder(index);
    names.rootIsDocument = false;
    return names;
}

void AppendEscapedName(const std::string& name, std::string& out) {
    out.append("<name>");
    // Names come from file paths, where an & would otherwise break the XML.
    encoding::AppendXmlEscaped(name, out);
    out.append("</name>\r\n");
}

// The archive's doc.kml: a Folder for each input that loads its tree's root once.
std::string TreesDocument(const std::string& title, const std::vector<std::string>& inputs) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    text.append("<kml xmlns=\"http://www.opengis.net/kml/2.2\">\r\n<Document>\r\n");
    AppendEscapedName(title, text);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::string name = fullkml::DocumentNameForPath(inputs[i]);
        text.append("<Folder>\r\n");
        AppendEscapedName(name, text);
        text.append("<NetworkLink>\r\n");
        AppendEscapedName(name, text);
        text.append("<Link>\r\n<href>");
        // AddTree names its tiles through the same NamesOf, so this link matches the entry written
        // later; for the first input it lies under tiles/1/.
        text.append(NamesOf(i).Document(Tile()));
        text.append("</href>\r\n</Link>\r\n</NetworkLink>\r\n</Folder>\r\n");
    }
    text.append(fullkml::CFullDocument::kFooter);
    return text;
}

}  // namespace

CRegionTrees::~CRegionTrees() {
    Abandon();
}

std::string CRegionTrees::TreeFolder(std::size_t index) {
    return "tiles/" + std::to_string(index + 1) + "/";
}

bool CRegionTrees::Open(const std::string& path, const std::vector<std::string>& inputs) {
    m_strPath = path;
    m_inputs = inputs;
    m_modified = 0;
    for (const std::string& input : inputs) {
        // The newest input's time becomes the time of the archive's entries.
        m_modified = std::max(m_modified, InputTime(input));
    }
    if (!m_output.Open(path)) {
        m_nError = m_output.GetError();
        return false;
    }
    m_pZip = std::make_unique<kmz::CZipEntryWriter>(m_output.GetFile());
    if (!WriteDocument(fullkml::DocumentNameForPath(path))) {
        // Read before Abandon, which destroys the zip writer that holds the error.
        m_nError = m_pZip->Error();
        Abandon();
        return false;
    }
    return true;
}

bool CRegionTrees::WriteDocument(const std::string& title) {
    const std::unique_ptr<engine::IChunkEncoder> encoder = kmz::CKmzEncoderFactory().NewEncoder();
    engine::CByteBuffer formatted;
    formatted.Append(TreesDocument(title, m_inputs));
    engine::EncodedChunk chunk;
    encoder->Encode(formatted, {}, chunk);
    // Append needs the checksum of the uncompressed text, so a chunk without one fails before
    // anything is written.
    return chunk.hasCrc32 && m_pZip->Begin("doc.kml", kmz::kKmzDeflateLevel, m_modified) &&
           m_pZip->Append(chunk.bytes.View(), chunk.rawCrc32, chunk.rawSize);
}

report::ConversionReport CRegionTrees::AddTree(std::size_t index, const RegionsSettings& settings,
                                               const engine::EngineProgressFn& progress) {
    // Needs a successful Open and no Commit or Abandon since, as the zip writer is dereferenced
    // unchecked; index must be below the number of inputs given to Open.
    SharedTree tree{*m_pZip, NamesOf(index), m_modified, m_icons};
    return ConvertIntoTree(m_inputs[index], m_strPath, settings, tree, progress);
}

bool CRegionTrees::Commit() {
    // Null when Open failed or the archive was already committed or abandoned.
    if (m_pZip == nullptr) {
        return false;
    }
    const bool finished = m_pZip->Finish(m_icons);
    m_nError = m_pZip->Error();
    m_pZip.reset();
    if (!finished || !m_output.Commit()) {
        // The zip writer's error came first and is kept; the output's is taken only when the
        // writer reported 0.
        m_nError = m_nError != 0 ? m_nError : m_output.GetError();
        m_output.Abandon();
        return false;
    }
    return true;
}

void CRegionTrees::Abandon() {
    // The writer goes first because it works on the file that m_output owns.
    m_pZip.reset();
    m_output.Abandon();
}

}  // namespace regions
