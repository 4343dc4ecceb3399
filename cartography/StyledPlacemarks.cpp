#include "cartography/StyledPlacemarks.h"

#include <algorithm>
#include <cmath>

#include "cartography/FieldColumn.h"
#include "cartography/GroupMarks.h"
#include "cartography/PointIcon.h"
#include "cartography/StyleSheet.h"
#include "cartography/TimeText.h"
#include "dbf/FieldValues.h"

namespace cartography {

void CStyledPlacemarks::AppendRecordMark(std::int32_t record, std::string& out) const {
    if (HasFolders()) {
        AppendGroupMark(GroupOf(record), out);
    }
}

void CStyledPlacemarks::AppendFooterMark(std::string& out) const {
    if (HasFolders()) {
        AppendGroupMark(kFooterGroup, out);
    }
}

std::uint32_t CStyledPlacemarks::GroupOf(std::int32_t record) const {
    const auto classes = static_cast<std::uint32_t>(m_parts.colors.classes.size());
    const std::uint32_t folder = m_parts.folders ? m_parts.folders->ClassOfRecord(record) : 0;
    const std::uint32_t color = ClassOf(record);
    if (folder == Classification::kUnwritten || color == Classification::kUnwritten) {
        return Classification::kUnwritten;
    }
    return folder * classes + color;
}

void CStyledPlacemarks::AppendTime(std::string_view row, std::string& out) const {
    const auto timeOf =
        [&](const std::optional<dbf::DbfFieldInfo>& field) -> std::optional<std::string> {
        if (!field) {
            return std::nullopt;
        }
        const std::string_view text = dbf::DbfFieldText(row, *field);
        if (dbf::IsDbfNull(*field, text)) {
            return std::nullopt;
        }
        std::optional<std::string> time = KmlTimeOfText(text, field->nativeType == 'D');
        if (!time) {
            m_nBadTimes.fetch_add(1, std::memory_order_relaxed);
        }
        return time;
    };
    if (m_parts.timeField) {
        if (const std::optional<std::string> when = timeOf(m_parts.timeField)) {
            out.append("<TimeStamp><when>").append(*when).append("</when></TimeStamp>\r\n");
        }
        return;
    }
    const std::optional<std::string> begin = timeOf(m_parts.timeBegin);
    const std::optional<std::string> end = timeOf(m_parts.timeEnd);
    if (!begin && !end) {
        return;
    }
    out.append("<TimeSpan>");
    if (begin) {
        out.append("<begin>").append(*begin).append("</begin>");
    }
    if (end) {
        out.append("<end>").append(*end).append("</end>");
    }
    out.append("</TimeSpan>\r\n");
}

std::size_t CStyledPlacemarks::AppendPlacemarkStyle(std::int32_t record, std::string_view row,
                                                    std::string& out) const {
    AppendTime(row, out);
    out.append("<styleUrl>").append(StyleUrl(ClassOf(record), m_parts.idPrefix));
    const std::size_t styleEnd = out.size();
    out.append("</styleUrl>\r\n");
    return styleEnd;
}

fullkml::PlacemarkHeight CStyledPlacemarks::HeightOf(std::string_view row, bool firstPiece) const {
    if (!m_parts.heightField) {
        return {};
    }
    const std::string_view text = dbf::DbfFieldText(row, *m_parts.heightField);
    const std::optional<double> value =
        dbf::IsDbfNull(*m_parts.heightField, text) ? std::nullopt : dbf::FieldNumber(text);
    if (!value) {
        if (firstPiece) {
            m_nFlat.fetch_add(1, std::memory_order_relaxed);
        }
        return {};
    }
    const double height = *value * m_parts.heightScale;
    if (!std::isfinite(height)) {
        if (firstPiece) {
            m_nOverflowing.fetch_add(1, std::memory_order_relaxed);
        }
        return {};
    }
    return {true, height};
}

std::vector<std::int32_t> CStyledPlacemarks::RecordsInLayoutOrder(std::int32_t records) const {
    const std::size_t groups =
        m_parts.colors.classes.size() * (m_parts.folders ? m_parts.folders->classes.size() : 1);
    // Every group with a placemark has its place in the layout; any other would go last.
    std::vector<std::uint32_t> rank(groups, 0);
    std::uint32_t ranks = 0;
    for (const FolderItem& item : m_parts.layout) {
        if (item.group != FolderItem::kText && item.group < groups) {
            rank[item.group] = ++ranks;
        }
    }
    const auto rankOf = [&](std::int32_t record) {
        const std::uint32_t group = GroupOf(record);
        return group < groups && rank[group] > 0 ? rank[group] - 1 : ranks;
    };
    std::vector<std::size_t> next(std::size_t{ranks} + 2, 0);
    for (std::int32_t r = 0; r < records; ++r) {
        ++next[rankOf(r) + 1];
    }
    for (std::size_t i = 1; i < next.size(); ++i) {
        next[i] += next[i - 1];
    }
    std::vector<std::int32_t> order(static_cast<std::size_t>(std::max(records, 0)));
    for (std::int32_t r = 0; r < records; ++r) {
        order[next[rankOf(r)]++] = r;
    }
    return order;
}

std::vector<kmz::ZipStoredFile> CStyledPlacemarks::IconFiles() const {
    std::vector<kmz::ZipStoredFile> files;
    if (m_parts.icons == PointIcons::ClassFiles) {
        for (std::size_t c = 0; c < m_parts.colors.classes.size(); ++c) {
            files.push_back(
                {IconEntry(c, m_parts.idPrefix), PointIconPng(m_parts.colors.classes[c].color)});
        }
    }
    return files;
}

void CStyledPlacemarks::AddNotes(std::vector<std::string>& notes) const {
    notes.insert(notes.end(), m_parts.colors.notes.begin(), m_parts.colors.notes.end());
    if (m_parts.icons == PointIcons::OnlineTinted) {
        notes.push_back(
            "the points' icon is Google Earth's own, named online; for clients without it "
            "(Marble, offline) write a .kmz, which carries its icons");
    }
    if (const std::uint64_t bad = m_nBadTimes.load()) {
        notes.push_back(std::to_string(bad) + (bad == 1 ? " value" : " values") + " of " +
                        m_parts.timeFieldNames + " not a date or ISO 8601 time: left without time");
    }
    if (const std::uint64_t flat = m_nFlat.load()) {
        notes.push_back(std::to_string(flat) + (flat == 1 ? " shape" : " shapes") +
                        " without a number in " + m_parts.heightFieldName + ": not extruded");
    }
    if (const std::uint64_t beyond = m_nOverflowing.load()) {
        notes.push_back(std::to_string(beyond) + (beyond == 1 ? " shape" : " shapes") +
                        " whose height in " + m_parts.heightFieldName +
                        " times the height scale is beyond any number: not extruded");
    }
}

namespace {

// How many records each (folder, class) group holds.
std::vector<std::uint64_t> GroupCounts(const Classification& colors,
                                       const std::optional<Classification>& folders,
                                       std::int32_t records) {
    const std::size_t classes = colors.classes.size();
    const std::size_t folderCount = folders ? folders->classes.size() : 1;
    std::vector<std::uint64_t> counts(classes * folderCount, 0);
    for (std::int32_t r = 0; r < records; ++r) {
        const std::uint32_t folder = folders ? folders->ClassOfRecord(r) : 0;
        const std::uint32_t color = colors.ClassOfRecord(r);
        // A deleted row's record has no placemark to count.
        if (folder != Classification::kUnwritten && color != Classification::kUnwritten) {
            ++counts[folder * classes + color];
        }
    }
    return counts;
}

}  // namespace

std::vector<FolderItem> LayOutFolders(const Classification& colors, bool colorFolders,
                                      const std::optional<Classification>& folders,
                                      std::int32_t records, std::string_view idPrefix) {
    const std::vector<std::uint64_t> counts = GroupCounts(colors, folders, records);
    const std::size_t classes = colors.classes.size();
    std::vector<FolderItem> layout;
    const std::size_t folderCount = folders ? folders->classes.size() : 1;
    for (std::size_t f = 0; f < folderCount; ++f) {
        if (folders) {
            bool any = false;
            for (std::size_t c = 0; c < classes; ++c) {
                any = any || counts[f * classes + c] > 0;
            }
            if (!any) {
                continue;
            }
            layout.push_back({FolderHead(folders->classes[f].name, std::string::npos)});
        }
        for (std::size_t c = 0; c < classes; ++c) {
            const auto group = static_cast<std::uint32_t>(f * classes + c);
            // The legend lists every class (but an empty value no record has: there are no
            // records); inside a folder of values only those it has.
            if ((folders || c == colors.nullClass) && counts[group] == 0) {
                continue;
            }
            if (colorFolders) {
                layout.push_back({FolderHead(colors.classes[c].name, c, idPrefix)});
            }
            layout.push_back({{}, group});
            if (colorFolders) {
                layout.push_back({std::string(kFolderTail)});
            }
        }
        if (folders) {
            layout.push_back({std::string(kFolderTail)});
        }
    }
    return layout;
}

}  // namespace cartography
