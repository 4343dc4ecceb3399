#pragma once
// The map styling of the native document as the tiles of an archive take it: the shared
// styles, each placemark's time, styleUrl and height, but no folder marks, since a tile
// holds its placemarks in its own Region's folder and doc.kml holds the legend.

#include <memory>

#include "fullkml/PlacemarkStyling.h"

namespace regions {

class CTileStylingFactory final : public fullkml::IPlacemarkStylingFactory {
public:
    explicit CTileStylingFactory(std::shared_ptr<fullkml::IPlacemarkStylingFactory> map)
        : m_pMap(std::move(map)) {}

    bool NeedsRows() const override { return m_pMap->NeedsRows(); }
    std::unique_ptr<fullkml::IPlacemarkStyling> Prepare(const engine::SourceInfo& source,
                                                        const dbf::TableDescription& table,
                                                        fullkml::StylingTarget target,
                                                        std::string& reason) override;

private:
    std::shared_ptr<fullkml::IPlacemarkStylingFactory> m_pMap;
};

}  // namespace regions
