// Converts a shapefile made of the fuzzer's bytes to a styled native document (--full with
// map options the first bytes choose) and traps unless:
//   - a completed conversion wrote a document that libxml2 reads as well-formed KML, and any
//     other outcome wrote none; one worker with tiny chunks and three workers write the same;
//   - every placemark of --color-by sits in the legend folder of its class, with the class's
//     style: a range that holds its number, its own value (or "other") for a category, and
//     "(no value)" exactly when it has no value (no number, for a number field);
//   - under --folder-by every placemark sits in the folder of its own value, likewise;
//   - no folder of values, no category and no "(no value)" class is empty, unless records
//     were skipped as unreadable (their classes are made from the table beforehand);
//   - every time element holds a time the KML schema takes.
//
// Input layout: four option bytes, then a shapefile bundle (fuzz/ShapefileBundle.h). Fields
// are chosen by number, 0 for none, n for the table's field (n - 1) modulo its fields.
//   byte 0: low nibble --color-by, high nibble --folder-by;
//   byte 1: bits 0-1 --breaks (not given, quantile, equal, jenks), bits 2-5 --classes (0 not
//           given, else from 1 up to the palette's colours), bit 6 a .kmz, bit 7 --color;
//   byte 2: low nibble --palette (0 not given, n the (n - 1)-th modulo the palettes), high
//           nibble --time-field;
//   byte 3: low nibble --height-field; bit 4: the time field as --time-begin and --time-end
//           instead; bit 5 --height-scale 1e308.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cartography/Cartography.h"
#include "cartography/FieldColumn.h"
#include "cli/MapOutput.h"
#include "crs/CrsTransformFactory.h"
#include "dbf/FieldValues.h"
#include "dbf/TableDescription.h"
#include "engine/Engine.h"
#include "fullkml/FullKmlFormat.h"
#include "fuzz/KmzArchive.h"
#include "fuzz/MapDocument.h"
#include "fuzz/ScratchDir.h"
#include "fuzz/ShapefileBundle.h"
#include "fuzz/XmlCheck.h"
#include "kmz/KmzOutput.h"

namespace {

using fuzzsupport::MapDocument;
using fuzzsupport::MapFolder;
using fuzzsupport::MapPlacemark;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "violated: %s\n", what.c_str());
    __builtin_trap();
}

constexpr char kNoValue[] = "(no value)";
constexpr char kOther[] = "other";
constexpr char kRangeDash[] = " \xE2\x80\x93 ";

// The field a nibble chooses; -1 for none.
int ChosenField(unsigned nibble, const dbf::TableDescription& table) {
    if (nibble == 0 || table.fields.empty()) {
        return -1;
    }
    // A name the table holds twice resolves to its first field, as the converter finds it.
    // An empty name asks for nothing, as the command line refuses it.
    const std::size_t i = (nibble - 1) % table.fields.size();
    return table.names[i].empty() ? -1 : dbf::FindField(table, table.names[i]);
}

struct Choice {
    cartography::CartographySettings map;
    int colorBy = -1;
    int folderBy = -1;
    bool kmz = false;
};

std::string NameOf(int field, const dbf::TableDescription& table) {
    return field < 0 ? std::string() : table.names[static_cast<std::size_t>(field)];
}

Choice Choose(const std::uint8_t* options, const dbf::TableDescription& table) {
    Choice choice;
    cartography::CartographySettings& map = choice.map;
    choice.colorBy = ChosenField(options[0] & 0x0f, table);
    choice.folderBy = ChosenField(options[0] >> 4, table);
    map.colorBy = NameOf(choice.colorBy, table);
    map.folderBy = NameOf(choice.folderBy, table);
    if ((options[2] & 0x0f) != 0) {
        map.palette =
            &cartography::Palettes()[((options[2] & 0x0f) - 1U) % cartography::Palettes().size()];
    }
    static constexpr cartography::BreakMethod kBreaks[] = {
        cartography::BreakMethod::Quantile, cartography::BreakMethod::Quantile,
        cartography::BreakMethod::Equal, cartography::BreakMethod::Jenks};
    if ((options[1] & 0x03) != 0) {
        map.breaks = kBreaks[options[1] & 0x03];
        map.graduate = true;
    }
    if (const int classes = (options[1] >> 2) & 0x0f; classes != 0) {
        const cartography::PaletteInfo* palette =
            map.palette != nullptr ? map.palette
                                   : cartography::FindPalette(cartography::kDefaultSequential);
        map.classes = std::min(classes, palette->largest);
        map.graduate = true;
    }
    choice.kmz = (options[1] & 0x40) != 0;
    if ((options[1] & 0x80) != 0 && map.colorBy.empty()) {
        map.color = kml::Rgb{0x12, 0x34, 0x56};
    }
    const std::string time = NameOf(ChosenField(options[2] >> 4, table), table);
    if ((options[3] & 0x10) != 0) {
        map.timeBegin = time;
        map.timeEnd = time;
    } else {
        map.timeField = time;
    }
    map.heightField = NameOf(ChosenField(options[3] & 0x0f, table), table);
    if ((options[3] & 0x20) != 0 && !map.heightField.empty()) {
        map.heightScale = 1e308;
    }
    return choice;
}

// Numbers as the table's are read: the oracle judges classes, not number syntax.
std::optional<double> Number(std::string_view text) {
    return dbf::FieldNumber(text);
}

// A number of a range's name ("-1,234.5", "1.2e+70") and half a unit of its last digit.
struct ShownNumber {
    double value = 0;
    double slack = 0;
};

std::optional<ShownNumber> ParseShown(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    const std::optional<double> value = Number(text);
    if (!value) {
        return std::nullopt;
    }
    const std::size_t exponent = text.find_first_of("eE");
    const std::size_t point = text.find('.');
    const std::size_t digitsEnd = std::min(exponent, text.size());
    const int decimals = point == std::string::npos || point > digitsEnd
                             ? 0
                             : static_cast<int>(digitsEnd - point - 1);
    double unit = std::pow(10.0, -decimals);
    if (exponent != std::string::npos) {
        unit *= std::pow(10.0, std::strtod(text.c_str() + exponent + 1, nullptr));
    }
    return ShownNumber{*value, unit / 2 + std::fabs(*value) * 1e-12};
}

struct Range {
    ShownNumber low;
    ShownNumber high;
};

std::optional<Range> ParseRange(const std::string& name) {
    const std::size_t dash = name.find(kRangeDash);
    if (dash == std::string::npos) {
        return std::nullopt;
    }
    const auto low = ParseShown(name.substr(0, dash));
    const auto high = ParseShown(name.substr(dash + sizeof kRangeDash - 1));
    if (!low || !high) {
        return std::nullopt;
    }
    return Range{*low, *high};
}

// The value of a placemark as its folder of values or category names it, from the text
// ExtendedData shows; nothing when it has no value.
std::optional<std::string> ShownValue(const MapPlacemark& placemark, const std::string& simpleName,
                                      const dbf::DbfFieldInfo& field) {
    const auto at = placemark.values.find(simpleName);
    if (at == placemark.values.end()) {
        return std::nullopt;
    }
    const std::string& text = at->second;
    if (dbf::IsNumberField(field) && !Number(text)) {
        return std::nullopt;
    }

    const bool digits = text.size() == 8 && std::all_of(text.begin(), text.end(), [](char c) {
                            return c >= '0' && c <= '9';
                        });
    if (field.nativeType == 'D' && digits) {
        return text.substr(0, 4) + "-" + text.substr(4, 2) + "-" + text.substr(6, 2);
    }
    return text;
}

// Whether a class or folder name shows value: ExtendedData shows a logical's T, Y, F and N
// as 1 and 0, the classes as true and false, anything else stored as it is.
bool SameValue(const std::string& name, const std::string& value, const dbf::DbfFieldInfo& field) {
    if (name == value) {
        return true;
    }
    return field.nativeType == 'L' &&
           ((value == "1" && name == "true") || (value == "0" && name == "false"));
}

bool Digits(const std::string& text, std::size_t at, std::size_t count, int& value) {
    if (at + count > text.size()) {
        return false;
    }
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// What the schema takes of the time types: a year of four digits other than 0000, and a
// zone from -14:00 to +14:00.
bool SchemaTakes(const std::string& time) {
    int year = 0;
    if (!Digits(time, 0, 4, year) || year == 0) {
        return false;
    }
    const std::size_t clock = time.find('T');
    if (clock == std::string::npos) {
        return true;
    }
    const std::size_t zone = time.find_first_of("Z+-", clock);
    if (zone == std::string::npos || time[zone] == 'Z') {
        return true;
    }
    int hours = 0;
    int minutes = 0;
    return Digits(time, zone + 1, 2, hours) && Digits(time, zone + 4, 2, minutes) &&
           minutes <= 59 && (hours < 14 || (hours == 14 && minutes == 0));
}

// The class a style names ("#class3"), in legend order; 0 for no class.
unsigned long ClassNumber(const std::string& style) {
    constexpr std::string_view kPrefix = "#class";
    return style.rfind(kPrefix, 0) == 0 ? std::strtoul(style.c_str() + kPrefix.size(), nullptr, 10)
                                        : 0;
}

class CMapChecks {
public:
    // allWritten: no record was skipped; dropped: characters were left out of the table's text.
    CMapChecks(const MapDocument& document, const Choice& choice,
               const dbf::TableDescription& table, bool allWritten, bool dropped)
        : m_document(document),
          m_choice(choice),
          m_table(table),
          m_bAllWritten(allWritten),
          m_bDropped(dropped) {}

    void Check() const {
        for (const MapPlacemark& placemark : m_document.placemarks) {
            for (const std::string& time : placemark.times) {
                if (!SchemaTakes(time)) {
                    Fail("a time the schema refuses: " + time);
                }
            }
            if (m_choice.colorBy >= 0 && Unique(m_choice.colorBy)) {
                CheckClass(placemark);
            }
            if (m_choice.folderBy >= 0 && Unique(m_choice.folderBy)) {
                CheckValueFolder(placemark);
            }
        }
        for (const MapFolder& folder : m_document.folders) {
            const bool category = !folder.style.empty() && !ParseRange(folder.name);
            if (m_bAllWritten && folder.placemarks == 0 &&
                (folder.style.empty() || category || folder.name == kNoValue)) {
                Fail("the folder '" + folder.name + "' holds no placemark");
            }
        }
    }

private:
    const dbf::DbfFieldInfo& Field(int index) const {
        return m_table.fields[static_cast<std::size_t>(index)];
    }

    // Whether the field's name in ExtendedData is its own: a table may name two fields alike,
    // and ExtendedData leaves out empty values, so that a value's field would be a guess.
    bool Unique(int index) const {
        const std::string name = SimpleName(index);
        return std::count(m_document.fields.begin(), m_document.fields.end(), name) == 1;
    }

    std::string SimpleName(int index) const {
        const auto i = static_cast<std::size_t>(index);
        if (i >= m_document.fields.size()) {
            Fail("the schema lacks the field of the map options");
        }
        return m_document.fields[i];
    }

    // The legend folder of a placemark: the innermost, which names its class.
    void CheckClass(const MapPlacemark& placemark) const {
        if (placemark.folders.empty()) {
            Fail("a placemark outside the legend's folders");
        }
        const MapFolder& folder = m_document.folders[placemark.folders.back()];
        if (folder.style != placemark.style) {
            Fail("a placemark styled " + placemark.style + " in the folder of " + folder.style);
        }
        const dbf::DbfFieldInfo& field = Field(m_choice.colorBy);
        const std::optional<std::string> value =
            ShownValue(placemark, SimpleName(m_choice.colorBy), field);
        if (!value || folder.name == kNoValue) {
            // A number the document shows may have been no number in the table, before the
            // characters XML forbids were left out of it ("1\x15").
            const bool unsure = value && dbf::IsNumberField(field) && m_bDropped;
            if (value.has_value() != (folder.name != kNoValue) && !unsure) {
                Fail("'" + value.value_or("") + "' in the class '" + folder.name + "'");
            }
            return;
        }
        const std::optional<Range> range = ParseRange(folder.name);
        if (dbf::IsNumberField(field) && range) {
            CheckRange(*Number(*value), folder, *range);
        } else if (!SameValue(folder.name, *value, field) && folder.name != kOther) {
            Fail("the value '" + *value + "' in the class '" + folder.name + "'");
        }
    }

    // value lies in its range and above every range before it.
    void CheckRange(double value, const MapFolder& folder, const Range& range) const {
        if (value < range.low.value - range.low.slack ||
            value > range.high.value + range.high.slack) {
            Fail("the value " + std::to_string(value) + " in the class " + folder.name);
        }
        for (const MapFolder& earlier : m_document.folders) {
            const std::optional<Range> before = ParseRange(earlier.name);
            if (ClassNumber(earlier.style) < ClassNumber(folder.style) && before &&
                value < before->high.value - before->high.slack) {
                Fail("the value " + std::to_string(value) + " in " + folder.name +
                     " belongs to the earlier class " + earlier.name);
            }
        }
    }

    void CheckValueFolder(const MapPlacemark& placemark) const {
        if (placemark.folders.empty()) {
            Fail("a placemark outside the folders of values");
        }
        const MapFolder& folder = m_document.folders[placemark.folders.front()];
        const dbf::DbfFieldInfo& field = Field(m_choice.folderBy);
        const std::optional<std::string> value =
            ShownValue(placemark, SimpleName(m_choice.folderBy), field);
        if (value && dbf::IsNumberField(field) && m_bDropped && folder.name == kNoValue) {
            return;  // as for the classes
        }
        if (value ? !SameValue(folder.name, *value, field) : folder.name != kNoValue) {
            Fail("the value '" + value.value_or("") + "' in the folder '" + folder.name + "'");
        }
    }

    const MapDocument& m_document;
    const Choice& m_choice;
    const dbf::TableDescription& m_table;
    bool m_bAllWritten;
    bool m_bDropped;
};

struct Result {
    report::ConversionReport report;
    std::optional<std::string> document;
};

class CMapCase {
public:
    explicit CMapCase(const fuzzsupport::ShapefileBundle& bundle) {
        fuzzsupport::WriteBytes(m_dir.File("in.shp"), bundle.shp);
        if (bundle.shx) {
            fuzzsupport::WriteBytes(m_dir.File("in.shx"), *bundle.shx);
        }
        if (bundle.dbf) {
            fuzzsupport::WriteBytes(m_dir.File("in.dbf"), *bundle.dbf);
        }
        m_table = dbf::DescribeTable(bundle.dbf ? m_dir.File("in.dbf") : std::string(),
                                     m_dir.File("in.cpg"), std::nullopt);
    }

    const dbf::TableDescription& Table() const { return m_table; }

    Result Run(const Choice& choice, const engine::EngineSettings& settings) const {
        const std::string output = choice.kmz ? "out.kmz" : "out.kml";
        fullkml::FullKmlSettings document;
        document.attributes = true;
        engine::EnginePlugins plugins;
        crs::CCrsTransformFactory crs(crs::CrsMode::AsStored);
        plugins.transform = &crs;
        kmz::KmzPlugins kmz;
        if (choice.kmz) {
            kmz.ApplyTo(plugins);
        }
        const cli::CMapOutput map(choice.map, choice.kmz, kmz, document, plugins);
        fullkml::CFullKmlFormat format(std::move(document));
        plugins.format = &format;
        Result result;
        result.report =
            engine::ConvertWithEngine(m_dir.File("in.shp"), m_dir.File(output), settings, plugins);
        std::string bytes;
        if (fuzzsupport::ReadBytes(m_dir.File(output), bytes)) {
            result.document = choice.kmz ? DocKml(output) : std::move(bytes);
        }
        std::remove(m_dir.File(output).c_str());
        return result;
    }

private:
    std::string DocKml(const std::string& output) const {
        const auto entries = fuzzsupport::ReadZipEntries(m_dir.File(output));
        if (!entries || entries->empty() || entries->front().name != kmz::kKmzEntryName) {
            Fail("the archive does not read back with doc.kml first");
        }
        return entries->front().bytes;
    }

    fuzzsupport::ScratchDir m_dir;
    dbf::TableDescription m_table;
};

bool Completed(const report::ConversionReport& report) {
    return report.outcome == report::ConversionOutcome::Completed ||
           report.outcome == report::ConversionOutcome::CompletedWithSkippedRecords;
}

void CheckResult(const Result& result, const Choice& choice, const dbf::TableDescription& table) {
    if (!Completed(result.report)) {
        if (result.document) {
            Fail("a conversion that did not complete left a document: " + result.report.reason);
        }
        return;
    }
    if (!result.document || !fuzzsupport::IsCompleteKml(*result.document)) {
        Fail("a completed conversion left no complete, well-formed document");
    }
    const std::optional<MapDocument> document = fuzzsupport::ReadMapDocument(*result.document);
    if (!document) {
        Fail("the document does not read back as a tree");
    }
    const std::vector<std::string>& notes = result.report.notes;
    const bool dropped =
        std::find(notes.begin(), notes.end(),
                  "characters XML 1.0 does not allow were left out of the table's text") !=
        notes.end();
    CMapChecks(*document, choice, table,
               result.report.outcome == report::ConversionOutcome::Completed, dropped)
        .Check();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kOptionBytes = 4;
    if (size < kOptionBytes) {
        return 0;
    }
    const CMapCase input(
        fuzzsupport::SplitShapefileBundle(data + kOptionBytes, size - kOptionBytes));
    const Choice choice = Choose(data, input.Table());
    const Result reference = input.Run(choice, {1, 52, 2});
    CheckResult(reference, choice, input.Table());
    const Result spread = input.Run(choice, {3, 300, 0});
    if (spread.report.outcome != reference.report.outcome ||
        spread.report.notes != reference.report.notes || spread.document != reference.document) {
        Fail("three workers wrote or reported other than one worker with tiny chunks");
    }
    return 0;
}
