#include "cli/MapOutput.h"

#include "cartography/PointIcon.h"

namespace cli {

CMapOutput::CMapOutput(const CartographySettings& settings, bool archive, KmzPlugins& kmz,
                       FullKmlSettings& document, engine::EnginePlugins& plugins)
    : m_pCartography(std::make_shared<CCartography>(settings)) {
    document.styling = m_pCartography;
    document.target.archive = archive;
    if (archive) {
        kmz.sink.AddStoredFile({kPointIconEntry, PointIconPng()});
    }
    if (!settings.HasFolders()) {
        return;
    }
    m_encoder.emplace(plugins.encoder);
    m_sink.emplace(plugins.sink != nullptr ? *plugins.sink : m_fileSink, *m_pCartography,
                   *m_encoder);
    plugins.encoder = &*m_encoder;
    plugins.sink = &*m_sink;
}

}  // namespace cli
