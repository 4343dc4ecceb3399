#pragma once
// What a styled map adds to one conversion of the native document: its styling, the icon in
// a KMZ archive, and the output that gathers placemarks into their folders.

#include <memory>
#include <optional>
#include <vector>

#include "cartography/Cartography.h"
#include "cartography/GroupedOutput.h"
#include "engine/Engine.h"
#include "fullkml/FullKmlFormat.h"
#include "kmz/KmzOutput.h"

namespace cli {

class CMapOutput {
public:
    // Sets document's styling and, when there are folders, plugins' encoder and sink (kept
    // as the output's own underneath). kmz and plugins are borrowed for the conversion.
    CMapOutput(const cartography::CartographySettings& settings, bool archive, kmz::KmzPlugins& kmz,
               fullkml::FullKmlSettings& document, engine::EnginePlugins& plugins);
    CMapOutput(const CMapOutput&) = delete;
    CMapOutput& operator=(const CMapOutput&) = delete;

    // The icons the conversion's styling named, for an archive (none before it is prepared).
    std::vector<kmz::ZipStoredFile> IconFiles() const;

private:
    std::shared_ptr<cartography::CCartography> m_pCartography;
    std::optional<cartography::CGroupedEncoderFactory> m_encoder;
    std::unique_ptr<engine::IOutputSinkFactory> m_pSink;
};

}  // namespace cli
