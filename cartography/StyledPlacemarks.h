#pragma once
// The styling of one conversion: the class (and folder) of every record, the shared styles,
// each placemark's time and styleUrl, and the order of the folders the output gathers the
// placemarks into.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cartography/CartographySettings.h"
#include "cartography/Classification.h"
#include "cartography/StyleSheet.h"
#include "fullkml/PlacemarkStyling.h"
#include "kmz/ZipStoredFile.h"

namespace cartography {

// A piece of the document between the header and the footer: text of folders, or every
// placemark of one group in file order.
struct FolderItem {
    static constexpr std::uint32_t kText = 0xffffffffu;
    std::string text;
    std::uint32_t group = kText;
};

struct StyledParts {
    Classification colors;                       // one class without --color-by
    std::optional<Classification> folders;       // --folder-by
    StyleLook look;                              // of the Style elements
    std::string idPrefix;                        // of their ids (StyleId)
    std::vector<FolderItem> layout;              // empty without folders
    std::optional<dbf::DbfFieldInfo> timeField;  // TimeStamp
    std::optional<dbf::DbfFieldInfo> timeBegin;  // TimeSpan
    std::optional<dbf::DbfFieldInfo> timeEnd;
    std::optional<dbf::DbfFieldInfo> heightField;
    double heightScale = 1;
    std::string timeFieldNames;   // for the note, UTF-8
    std::string heightFieldName;  // for the note, UTF-8
    PointIcons icons = PointIcons::None;
};

class CStyledPlacemarks final : public fullkml::IPlacemarkStyling {
public:
    explicit CStyledPlacemarks(StyledParts parts) : m_parts(std::move(parts)) {}

    void AppendStyles(std::string& out, const fullkml::StyleForms& forms) const override {
        out.append(StyleBlock(m_parts.colors.classes, m_parts.look, forms));
    }
    void AppendRecordMark(std::int32_t record, std::string& out) const override;
    std::size_t AppendPlacemarkStyle(std::int32_t record, std::string_view row,
                                     std::string& out) const override;
    void AppendFooterMark(std::string& out) const override;
    fullkml::PlacemarkHeight HeightOf(std::string_view row, bool firstPiece) const override;
    void AddNotes(std::vector<std::string>& notes) const override;

    // The group of record's placemark: its folder's number times the classes, plus its class.
    std::uint32_t GroupOf(std::int32_t record) const;
    std::uint32_t ClassOf(std::int32_t record) const {
        return m_parts.colors.ClassOfRecord(record);
    }
    const std::vector<FolderItem>& Layout() const { return m_parts.layout; }
    // The numbers of records [0, records) ordered by the place of their groups in the layout,
    // in the file's order within a group.
    std::vector<std::int32_t> RecordsInLayoutOrder(std::int32_t records) const;
    bool HasFolders() const { return !m_parts.layout.empty(); }
    // The icons the styles name inside the archive; none outside one.
    std::vector<kmz::ZipStoredFile> IconFiles() const;

private:
    void AppendTime(std::string_view row, std::string& out) const;

    StyledParts m_parts;
    mutable std::atomic<std::uint64_t> m_nBadTimes{0};
    mutable std::atomic<std::uint64_t> m_nFlat{0};
    mutable std::atomic<std::uint64_t> m_nOverflowing{0};  // a number, times the scale too large
};

// The document order of the groups: each folder of values (with --folder-by) holding the
// class folders of its placemarks, or the legend's class folders on their own, every class
// in class order.
std::vector<FolderItem> LayOutFolders(const Classification& colors, bool colorFolders,
                                      const std::optional<Classification>& folders,
                                      std::int32_t records, std::string_view idPrefix);

}  // namespace cartography
