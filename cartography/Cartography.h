#pragma once
// The styling of the native document from the user's map settings: made for one conversion,
// it reads the table once for the classes and folders, and keeps the styling it made for the
// output, which gathers the placemarks into their folders.

#include <memory>
#include <string>
#include <vector>

#include "cartography/CartographySettings.h"
#include "cartography/StyledPlacemarks.h"
#include "fullkml/PlacemarkStyling.h"

namespace cartography {

class CCartography final : public fullkml::IPlacemarkStylingFactory {
public:
    explicit CCartography(CartographySettings settings) : m_settings(std::move(settings)) {}

    bool NeedsRows() const override;
    std::unique_ptr<fullkml::IPlacemarkStyling> Prepare(const engine::SourceInfo& source,
                                                        const dbf::TableDescription& table,
                                                        fullkml::StylingTarget target,
                                                        std::string& reason) override;

    // The records folder by folder, in the document's order of the folders (and in the file's
    // order within one), so that the output writes each folder as its placemarks come, into
    // a .kml or into an archive's doc.kml. None without folders.
    std::vector<std::int32_t> RecordOrder() override;

    // The styling Prepare made last; null before.
    const CStyledPlacemarks* Styling() const { return m_pLast; }
    // Whether the records of the last Prepare's conversion come in RecordOrder's order.
    bool InFolderOrder() const { return m_bInFolderOrder; }
    const CartographySettings& Settings() const { return m_settings; }

private:
    CartographySettings m_settings;
    const CStyledPlacemarks* m_pLast = nullptr;
    std::int32_t m_nRecords = 0;
    bool m_bInFolderOrder = false;
};

// The field named name, as FindField finds it; reason says what is missing.
bool FieldFor(const dbf::TableDescription& table, const std::string& option,
              const std::string& name, dbf::DbfFieldInfo& field, std::string& reason);

}  // namespace cartography
