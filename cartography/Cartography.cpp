#include "cartography/Cartography.h"

#include <shapefil.h>

#include <utility>
#include <vector>

#include "cartography/FieldColumn.h"
#include "cartography/StyleSheet.h"
#include "shp/ShapeTypes.h"

namespace cartography {

namespace {

// The classes of --color-by and the folders of --folder-by, from one pass over the table.
bool ReadClassesAndFolders(const CartographySettings& settings, const engine::SourceInfo& source,
                           const dbf::TableDescription& table, StyledParts& parts,
                           std::string& reason) {
    std::vector<dbf::DbfFieldInfo> fields;
    for (const auto& [option, name] : {std::pair{"--color-by", &settings.colorBy},
                                       std::pair{"--folder-by", &settings.folderBy}}) {
        if (name->empty()) {
            continue;
        }
        dbf::DbfFieldInfo field;
        if (!FieldFor(table, option, *name, field, reason)) {
            return false;
        }
        fields.push_back(field);
    }
    std::vector<FieldColumn> columns;
    if (!fields.empty() &&
        !ReadFieldColumns(source.dbfPath, fields, source.recordCount, columns, settings.keepsRow)) {
        reason = "the table cannot be read for the classes and folders";
        return false;
    }
    std::size_t next = 0;
    if (settings.colorBy.empty()) {
        parts.colors.classes.push_back({"", settings.color.value_or(fullkml::kDefaultColor)});
        parts.colors.nullClass = 0;
    } else {
        ClassOptions options;
        options.classes = settings.classes;
        options.breaks = settings.breaks;
        options.palette = settings.palette;
        options.graduate = settings.graduate;
        options.areas = shp::FamilyOf(source.shapeType) == shp::ShapeFamily::Polygon;
        parts.colors = ClassifyColumn(columns[next], fields[next], settings.colorBy,
                                      table.codePage.codePage, options, source.recordCount);
        ++next;
    }
    if (!settings.folderBy.empty()) {
        parts.folders =
            FolderClasses(columns[next], fields[next], table.codePage.codePage, source.recordCount);
    }
    return true;
}

bool ReadRowFields(const CartographySettings& settings, const dbf::TableDescription& table,
                   StyledParts& parts, std::string& reason) {
    const auto take = [&](const char* option, const std::string& name,
                          std::optional<dbf::DbfFieldInfo>& field) {
        if (name.empty()) {
            return true;
        }
        dbf::DbfFieldInfo info;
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

bool FieldFor(const dbf::TableDescription& table, const std::string& option,
              const std::string& name, dbf::DbfFieldInfo& field, std::string& reason) {
    const int index = dbf::FindField(table, name);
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

std::unique_ptr<fullkml::IPlacemarkStyling> CCartography::Prepare(
    const engine::SourceInfo& source, const dbf::TableDescription& table,
    fullkml::StylingTarget target, std::string& reason) {
    StyledParts parts;
    if (!ReadClassesAndFolders(m_settings, source, table, parts, reason) ||
        !ReadRowFields(m_settings, table, parts, reason)) {
        return nullptr;
    }
    StyleLook look;
    look.opacity = m_settings.opacity;
    look.lineWidth = m_settings.lineWidth;
    if (shp::HasPartlessVertices(source.shapeType)) {
        look.icons = target.archive ? PointIcons::ClassFiles : PointIcons::OnlineTinted;
    }
    parts.icons = look.icons;
    look.opaqueFill =
        shp::FamilyOf(source.shapeType) == shp::ShapeFamily::Line && m_settings.heightField.empty();
    look.idPrefix = target.idPrefix;
    parts.idPrefix = target.idPrefix;
    parts.styles = StyleBlock(parts.colors.classes, look);
    if (m_settings.HasFolders()) {
        parts.layout = LayOutFolders(parts.colors, !m_settings.colorBy.empty(), parts.folders,
                                     source.recordCount, target.idPrefix);
    }
    auto styling = std::make_unique<CStyledPlacemarks>(std::move(parts));
    m_pLast = styling.get();
    m_nRecords = source.recordCount;
    m_bInFolderOrder = false;
    return styling;
}

std::vector<std::int32_t> CCartography::RecordOrder() {
    if (m_pLast == nullptr || !m_pLast->HasFolders()) {
        return {};
    }
    m_bInFolderOrder = true;
    return m_pLast->RecordsInLayoutOrder(m_nRecords);
}

}  // namespace cartography
