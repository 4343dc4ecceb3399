#include "cartography/Cartography.h"

#include <shapefil.h>

#include "cartography/FieldColumn.h"
#include "cartography/StyleSheet.h"

namespace {

// The href of the point icon in a plain .kml: Google Earth's own white circle, which Google
// Earth draws from its cache and tints; clients that cannot fetch it draw their own
// placemark symbol in its place, so the points stay visible everywhere.
constexpr char kOnlineIconHref[] =
    "https://maps.google.com/mapfiles/kml/shapes/placemark_circle.png";

bool ReadClasses(const CartographySettings& settings, const engine::SourceInfo& source,
                 const TableDescription& table, StyledParts& parts, std::string& reason) {
    if (settings.colorBy.empty()) {
        parts.colors.classes.push_back({"", settings.color.value_or(kDefaultColor)});
        parts.colors.nullClass = 0;
        return true;
    }
    DbfFieldInfo field;
    if (!FieldFor(table, "--color-by", settings.colorBy, field, reason)) {
        return false;
    }
    FieldColumn column;
    if (!ReadFieldColumn(source.dbfPath, field, column)) {
        reason = "the table cannot be read for --color-by";
        return false;
    }
    ClassOptions options;
    options.classes = settings.classes;
    options.breaks = settings.breaks;
    options.palette = settings.palette;
    parts.colors = ClassifyColumn(column, field, settings.colorBy, table.codePage.codePage, options,
                                  source.recordCount);
    return true;
}

bool ReadFolders(const CartographySettings& settings, const engine::SourceInfo& source,
                 const TableDescription& table, StyledParts& parts, std::string& reason) {
    if (settings.folderBy.empty()) {
        return true;
    }
    DbfFieldInfo field;
    if (!FieldFor(table, "--folder-by", settings.folderBy, field, reason)) {
        return false;
    }
    FieldColumn column;
    if (!ReadFieldColumn(source.dbfPath, field, column)) {
        reason = "the table cannot be read for --folder-by";
        return false;
    }
    parts.folders = FolderClasses(column, field, table.codePage.codePage, source.recordCount);
    return true;
}

bool ReadRowFields(const CartographySettings& settings, const TableDescription& table,
                   StyledParts& parts, std::string& reason) {
    const auto take = [&](const char* option, const std::string& name,
                          std::optional<DbfFieldInfo>& field) {
        if (name.empty()) {
            return true;
        }
        DbfFieldInfo info;
        if (!FieldFor(table, option, name, info, reason)) {
            return false;
        }
        field = info;
        return true;
    };
    parts.heightScale = settings.heightScale;
    parts.heightFieldName = settings.heightField;
    parts.timeFieldNames =
        settings.timeField.empty()
            ? settings.timeBegin +
                  (settings.timeBegin.empty() || settings.timeEnd.empty() ? "" : " and ") +
                  settings.timeEnd
            : settings.timeField;
    return take("--time-field", settings.timeField, parts.timeField) &&
           take("--time-begin", settings.timeBegin, parts.timeBegin) &&
           take("--time-end", settings.timeEnd, parts.timeEnd) &&
           take("--height-field", settings.heightField, parts.heightField);
}

}  // namespace

bool IsLineType(std::int32_t shapeType) {
    return shapeType == SHPT_ARC || shapeType == SHPT_ARCZ || shapeType == SHPT_ARCM;
}

bool HasPointShapes(std::int32_t shapeType) {
    switch (shapeType) {
        case SHPT_POINT:
        case SHPT_POINTZ:
        case SHPT_POINTM:
        case SHPT_MULTIPOINT:
        case SHPT_MULTIPOINTZ:
        case SHPT_MULTIPOINTM:
            return true;
        default:
            return false;
    }
}

bool FieldFor(const TableDescription& table, const std::string& option, const std::string& name,
              DbfFieldInfo& field, std::string& reason) {
    const int index = FindField(table, name);
    if (index < 0) {
        reason = "option " + option + " " + name + ": the table has no such field";
        return false;
    }
    field = table.fields[static_cast<std::size_t>(index)];
    return true;
}

bool CCartography::NeedsRows() const {
    return !m_settings.timeField.empty() || !m_settings.timeBegin.empty() ||
           !m_settings.timeEnd.empty() || !m_settings.heightField.empty();
}

std::unique_ptr<IPlacemarkStyling> CCartography::Prepare(const engine::SourceInfo& source,
                                                         const TableDescription& table,
                                                         StylingTarget target,
                                                         std::string& reason) {
    StyledParts parts;
    if (!ReadClasses(m_settings, source, table, parts, reason) ||
        !ReadFolders(m_settings, source, table, parts, reason) ||
        !ReadRowFields(m_settings, table, parts, reason)) {
        return nullptr;
    }
    StyleLook look;
    look.opacity = m_settings.opacity;
    look.lineWidth = m_settings.lineWidth;
    if (HasPointShapes(source.shapeType)) {
        look.icons = target.archive ? PointIcons::ClassFiles : PointIcons::OnlineTinted;
    }
    parts.icons = look.icons;
    look.opaqueFill = IsLineType(source.shapeType) && m_settings.heightField.empty();
    parts.styles = StyleBlock(parts.colors.classes, look);
    if (m_settings.HasFolders()) {
        parts.layout = LayOutFolders(parts.colors, !m_settings.colorBy.empty(), parts.folders,
                                     source.recordCount);
    }
    auto styling = std::make_unique<CStyledPlacemarks>(std::move(parts));
    m_pLast = styling.get();
    return styling;
}
