/*
 * Wraps the styling that another factory prepares, so that tiles get its styles, heights and notes
 * without its folder marks. The factory prepares the inner styling first, and the wrapper then
 * owns it and passes calls through.
 */
#include "regions/TileStyling.h"

namespace regions {

namespace {

// Forwards everything but the marks that gather placemarks into folders.
class CTileStyling final : public fullkml::IPlacemarkStyling {
public:
    // map must not be null, since the forwarding methods dereference it unchecked. An interface
    // method with a default body that is not overridden here runs that default, not the map's
    // version.
    explicit CTileStyling(std::unique_ptr<fullkml::IPlacemarkStyling> map)
        : m_pMap(std::move(map)) {}

    void AppendStyles(std::string& out) const override { m_pMap->AppendStyles(out); }
    void AppendPlacemarkStyle(std::int32_t record, std::string_view row,
                              std::string& out) const override {
        m_pMap->AppendPlacemarkStyle(record, row, out);
    }
    fullkml::PlacemarkHeight HeightOf(std::string_view row, bool firstPiece) const override {
        return m_pMap->HeightOf(row, firstPiece);
    }
    void AddNotes(std::vector<std::string>& notes) const override { m_pMap->AddNotes(notes); }

private:
    std::unique_ptr<fullkml::IPlacemarkStyling> m_pMap;
};

}  // namespace

std::unique_ptr<fullkml::IPlacemarkStyling> CTileStylingFactory::Prepare(
    const engine::SourceInfo& source, const dbf::TableDescription& table,
    fullkml::StylingTarget target, std::string& reason) {
    std::unique_ptr<fullkml::IPlacemarkStyling> map =
        m_pMap->Prepare(source, table, target, reason);
    // A null result is passed on unwrapped, so the caller can still test for it.
    if (map == nullptr) {
        return nullptr;
    }
    return std::make_unique<CTileStyling>(std::move(map));
}

}  // namespace regions
