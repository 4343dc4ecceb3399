#pragma once
// The styling of the native document from the user's map settings: made for one conversion,
// it reads the table once for the classes and folders, and keeps the styling it made for the
// output, which gathers the placemarks into their folders.

#include <memory>
#include <string>

#include "cartography/CartographySettings.h"
#include "cartography/StyledPlacemarks.h"
#include "fullkml/PlacemarkStyling.h"

class CCartography final : public IPlacemarkStylingFactory {
public:
    explicit CCartography(CartographySettings settings) : m_settings(std::move(settings)) {}

    bool NeedsRows() const override;
    std::unique_ptr<IPlacemarkStyling> Prepare(const engine::SourceInfo& source,
                                               const TableDescription& table, StylingTarget target,
                                               std::string& reason) override;

    // The styling Prepare made last; null before.
    const CStyledPlacemarks* Styling() const { return m_pLast; }
    const CartographySettings& Settings() const { return m_settings; }

private:
    CartographySettings m_settings;
    const CStyledPlacemarks* m_pLast = nullptr;
};

// True for the line shape types.
bool IsLineType(std::int32_t shapeType);
// True when records of the shape type are drawn as icons.
bool HasPointShapes(std::int32_t shapeType);

// The field named name, as FindField finds it; reason says what is missing.
bool FieldFor(const TableDescription& table, const std::string& option, const std::string& name,
              DbfFieldInfo& field, std::string& reason);
