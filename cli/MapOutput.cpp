#include "cli/MapOutput.h"

namespace cli {

namespace {

std::vector<kmz::ZipStoredFile> IconsOf(const cartography::CCartography& cartography) {
    const cartography::CStyledPlacemarks* styling = cartography.Styling();
    return styling != nullptr ? styling->IconFiles() : std::vector<kmz::ZipStoredFile>();
}

}  // namespace

std::vector<kmz::ZipStoredFile> CMapOutput::IconFiles() const {
    return IconsOf(*m_pCartography);
}

CMapOutput::CMapOutput(const cartography::CartographySettings& settings, bool archive,
                       kmz::KmzPlugins& kmz, fullkml::FullKmlSettings& document,
                       engine::EnginePlugins& plugins)
    : m_pCartography(std::make_shared<cartography::CCartography>(settings)) {
    document.styling = m_pCartography;
    document.target.archive = archive;
    if (archive) {
        kmz.sink.SetStoredFiles([cartography = m_pCartography] { return IconsOf(*cartography); });
    }
    if (!settings.HasFolders()) {
        return;
    }
    m_encoder.emplace(plugins.encoder);
    if (plugins.sink != nullptr) {
        m_pSink = std::make_unique<cartography::CGroupedSinkFactory>(*plugins.sink, *m_pCartography,
                                                                     *m_encoder);
    } else {
        m_pSink = std::make_unique<cartography::CGroupedFileSinkFactory>(*m_pCartography);
    }
    plugins.encoder = &*m_encoder;
    plugins.sink = m_pSink.get();
}

}  // namespace cli
