// Writes a shapefile that the fuzzer's bytes describe (with shapelib's writer), converts it
// into a regionated archive at 1 and 3 workers and into the full document, and traps unless:
//   - both conversions complete, or neither does and no archive is left;
//   - the archive is the same bytes at 1 and 3 workers and reads back with minizip;
//   - every tile is complete, well-formed KML (libxml2), every href, styleUrl and icon
//     resolves, every tile is reached, and every link's box lies inside its parent's;
//   - the leaves hold exactly the full document's vertices (where a shape was cut: every one
//     of them, and the added ones on the edges of the plan's cells);
//   - nothing is left in the folder but the inputs and the outputs.
//
// Input layout (bytes past the end read as 0):
//   byte 0: the shape type (of 13: the point, line, polygon, multipoint and multipatch types
//           and their Z and M forms);
//   byte 1: the extent (low 3 bits: a millionth of a degree, a city, a country, the world,
//           both sides of 180, vertices a rounding error beyond 180, one place, longitudes
//           far beyond 180), the tile's vertex limit (next 2 bits: 32, 64, 128 or 256), colours
//           by a field (bit 5), heights from a field (bit 6), a WGS 84 .prj (bit 7);
//   byte 2: which of the fields NAME, KIND, VALUE, WHEN, FLAG the table has (low 5 bits)
//           and the field --color-by takes (bits 5-6: KIND, VALUE, WHEN, NAME);
//   then up to 24 records of 4 bytes each: its kind (low 2 bits: plain, giant, all its
//   vertices at one place, a null shape), parts (next 2 bits: 1 to 4), later parts of one
//   vertex (bit 6), vertices scattered over the extent (bit 7, not in giant shapes); the
//   vertices of a part; and a seed for its vertices and values.

#include <shapefil.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "cartography/Cartography.h"
#include "crs/CrsTransformFactory.h"
#include "engine/Engine.h"
#include "fullkml/FullKmlFormat.h"
#include "fuzz/KmzArchive.h"
#include "fuzz/RegionWalker.h"
#include "fuzz/ScratchDir.h"
#include "fuzz/XmlCheck.h"
#include "regions/RegionsConversion.h"
#include "regions/TileStyling.h"

namespace {

using fuzzsupport::ScratchDir;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "violated: %s\n", what.c_str());
    __builtin_trap();
}

constexpr int kShapeTypes[] = {SHPT_POINT,     SHPT_ARC,  SHPT_POLYGON,  SHPT_MULTIPOINT,
                               SHPT_POINTZ,    SHPT_ARCZ, SHPT_POLYGONZ, SHPT_MULTIPOINTZ,
                               SHPT_POINTM,    SHPT_ARCM, SHPT_POLYGONM, SHPT_MULTIPOINTM,
                               SHPT_MULTIPATCH};
constexpr int kRecords = 24;

constexpr char kWgs84Prj[] =
    "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,"
    "298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";

class CBytes {
public:
    CBytes(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    std::uint8_t Next() { return m_at < m_size ? m_data[m_at++] : 0; }
    bool AtEnd() const { return m_at >= m_size; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// The vertices and values of one record come from a generator seeded by its bytes, so that
// a few bytes make a shape of thousands of vertices.
struct Lcg {
    std::uint64_t state;
    double Next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    }
};

// Where the vertices lie: a box, and for the places across 180, the two sides of it.
struct Extent {
    double west, south, width, height;
    bool acrossTheAntimeridian = false;
    double overshoot = 0;  // how far beyond 180 the first vertices of a part lie
};

Extent ExtentOf(int choice) {
    switch (choice) {
        case 0:
            return {127.0, 37.5, 1e-6, 1e-6};
        case 1:
            return {126.8, 37.4, 0.2, 0.15};
        case 2:
            return {124.0, 33.0, 8.0, 6.0};
        case 3:
            return {-180.0, -90.0, 360.0, 180.0};
        case 4:
            return {179.0, -18.0, 2.0, 1.0, true};
        case 5:
            return {179.5, -17.0, 0.5, 0.5, false, 3e-14};
        case 6:
            return {127.0, 37.5, 0.0, 0.0};
        default:
            return {150.0, -40.0, 80.0, 30.0};  // reaches 230: wraps to the west
    }
}

struct Record {
    bool null = false;
    std::vector<int> partStarts;
    std::vector<double> x, y, z, m;
};

double Longitude(const Extent& extent, double u) {
    double lon = extent.west + u * extent.width;
    if (extent.acrossTheAntimeridian && lon > 180) {
        lon -= 360;
    }
    return lon;
}

// A part's vertices: a jagged clockwise ring about a centre, or a random walk from it; with
// scattered, anywhere in the extent.
void AddPart(Record& record, const Extent& extent, int family, int vertices, bool onePlace,
             bool scattered, Lcg& random) {
    record.partStarts.push_back(static_cast<int>(record.x.size()));
    double u = random.Next(), w = random.Next();
    const double cx = u, cy = w;
    const double r = 0.02 + 0.3 * random.Next();
    const double step = r / std::sqrt(static_cast<double>(vertices));
    for (int v = 0; v < vertices; ++v) {
        if (onePlace) {
        } else if (scattered) {
            u = random.Next();
            w = random.Next();
        } else if (family == SHPT_POLYGON) {
            const double a = -v * 2 * 3.14159265358979 / vertices;
            // Across 180 the ring is round: a jagged one that crosses 180 again and again
            // wraps into a comb of edges about 360 degrees long, each cut into every column of
            // tiles it crosses, so that the tiles' vertices grow with the square of the ring's.
            const double jag = 0.4 * random.Next();
            const double k = r * (extent.acrossTheAntimeridian ? 1.0 : 0.6 + jag);
            u = cx + k * std::cos(a);
            w = cy + k * std::sin(a);
        } else {
            u += (random.Next() - 0.5) * step;
            w += (random.Next() - 0.5) * step;
        }
        u = std::clamp(u, 0.0, 1.0);
        w = std::clamp(w, 0.0, 1.0);
        double lon = Longitude(extent, u);
        if (extent.overshoot != 0 && v % 3 == 0) {
            lon = 180 + extent.overshoot * (v % 2 == 0 ? 1 : 2);
        }
        record.x.push_back(lon);
        record.y.push_back(extent.south + w * extent.height);
        record.z.push_back(std::floor(random.Next() * 1000));
        record.m.push_back(random.Next());
    }
    if (family == SHPT_POLYGON && vertices > 2 && !onePlace) {
        record.x.push_back(record.x[record.partStarts.back()]);
        record.y.push_back(record.y[record.partStarts.back()]);
        record.z.push_back(record.z[record.partStarts.back()]);
        record.m.push_back(record.m[record.partStarts.back()]);
    }
}

int FamilyOf(int shapeType) {
    switch (shapeType % 10) {
        case 3:
            return SHPT_ARC;
        case 5:
            return SHPT_POLYGON;
        case 8:
            return SHPT_MULTIPOINT;
        case 1:
            return shapeType == SHPT_MULTIPATCH ? SHPT_POLYGON : SHPT_POINT;
        default:
            return SHPT_POINT;
    }
}

struct Table {
    bool name = false, kind = false, value = false, when = false, flag = false;
    std::string colorBy;
};

Table TableOf(std::uint8_t fields) {
    Table table{(fields & 1) != 0, (fields & 2) != 0,  (fields & 4) != 0,
                (fields & 8) != 0, (fields & 16) != 0, {}};
    const bool present[] = {table.kind, table.value, table.when, table.name};
    const char* const names[] = {"KIND", "VALUE", "WHEN", "NAME"};
    const int pick = (fields >> 5) & 3;
    if (present[pick]) {
        table.colorBy = names[pick];
    }
    return table;
}

class CRegionsCase {
public:
    CRegionsCase(const std::uint8_t* data, std::size_t size) {
        CBytes bytes(data, size);
        m_shapeType = kShapeTypes[bytes.Next() % std::size(kShapeTypes)];
        const std::uint8_t options = bytes.Next();
        m_table = TableOf(bytes.Next());
        m_limits.tileVertices = std::size_t{32} << ((options >> 3) & 3);
        m_limits.tileBytes = 64 * m_limits.tileVertices;
        // Exact views 20 km wide, not 300 m: a world-wide extent in 13 levels, not 19, so
        // that a run takes a second, not a minute.
        m_limits.exactViewMetres = 20000;
        m_bColors = (options & 0x20) != 0 && !m_table.colorBy.empty();
        m_bHeights = (options & 0x40) != 0 && m_table.value;
        const Extent extent = ExtentOf(options & 7);
        if (extent.acrossTheAntimeridian) {
            // Shapes across 180 wrap into shapes about 360 degrees wide, cut into every column
            // of the deepest level: views 640 km wide give that level 32 times fewer columns.
            m_limits.exactViewMetres = 640000;
        }
        std::vector<Record> records;
        while (!bytes.AtEnd() && records.size() < kRecords) {
            records.push_back(MakeRecord(bytes, extent));
        }
        WriteShapes(records);
        WriteTable(records.size());
        if ((options & 0x80) != 0) {
            Write("in.prj", kWgs84Prj);
        }
    }

    // The full document's placemarks (without its folders) and the outcome.
    report::ConversionOutcome Full(regiontest::TileDoc& document) {
        crs::CCrsTransformFactory crs(crs::CrsMode::ToWgs84);
        fullkml::FullKmlSettings native = Native();
        if (m_bColors || m_bHeights) {
            native.styling = std::make_shared<regions::CTileStylingFactory>(Map());
        }
        fullkml::CFullKmlFormat format(native);
        engine::EnginePlugins plugins;
        plugins.format = &format;
        plugins.transform = &crs;
        const report::ConversionOutcome outcome =
            engine::ConvertWithEngine(m_dir.File("in.shp"), m_dir.File("full.kml"), {}, plugins)
                .outcome;
        std::string bytes;
        if (fuzzsupport::ReadBytes(m_dir.File("full.kml"), bytes)) {
            if (!fuzzsupport::IsCompleteKml(bytes)) {
                Fail("the full document is not complete, well-formed KML");
            }
            document = regiontest::ReadDocument(m_dir.File("full.kml"));
        }
        return outcome;
    }

    report::ConversionOutcome Regions(const std::string& output, unsigned workers) {
        crs::CCrsTransformFactory crs(crs::CrsMode::ToWgs84);
        regions::RegionsSettings settings;
        settings.native = Native();
        if (m_bColors || m_bHeights) {
            settings.map = Map();
        }
        settings.transform = &crs;
        settings.workers = workers;
        settings.limits = m_limits;
        return regions::ConvertToRegions(m_dir.File("in.shp"), m_dir.File(output), settings)
            .outcome;
    }

    std::string File(const std::string& name) const { return m_dir.File(name); }
    std::string Entries() const { return fuzzsupport::ListEntries(m_dir); }
    const regions::RegionLimits& Limits() const { return m_limits; }

private:
    static fullkml::FullKmlSettings Native() {
        fullkml::FullKmlSettings settings;
        settings.attributes = true;
        settings.nameFromNameField = true;
        return settings;
    }

    std::shared_ptr<cartography::CCartography> Map() const {
        cartography::CartographySettings map;
        if (m_bColors) {
            map.colorBy = m_table.colorBy;
        }
        if (m_bHeights) {
            map.heightField = "VALUE";
        }
        return std::make_shared<cartography::CCartography>(map);
    }

    Record MakeRecord(CBytes& bytes, const Extent& extent) {
        const std::uint8_t head = bytes.Next();
        const int perPart = bytes.Next();
        Lcg random{(std::uint64_t{bytes.Next()} << 8 | bytes.Next()) + 1};
        Record record;
        m_seeds.push_back(random.state);
        const int kind = head & 3;
        if (kind == 3) {
            record.null = true;
            return record;
        }
        const int family = FamilyOf(m_shapeType);
        const int parts = family == SHPT_POINT ? 1 : 1 + ((head >> 2) & 3);
        int vertices = family == SHPT_POINT ? 1 : 1 + perPart % 24;
        if (kind == 1 && family != SHPT_POINT) {
            // One to four times a tile's limit over its parts: giant, yet quick to convert.
            const int limit = static_cast<int>(m_limits.tileVertices);
            vertices = (limit * (1 + perPart % 4) + perPart) / parts + 1;
        }
        // Scattered vertices make long segments across the extent: only in small shapes.
        const bool scattered = (head & 0x80) != 0 && kind != 1;
        for (int part = 0; part < parts; ++part) {
            // A later part may be a single vertex.
            const int count = part > 0 && (head & 0x40) != 0 ? 1 : vertices;
            AddPart(record, extent, family, count, kind == 2, scattered, random);
        }
        return record;
    }

    void WriteShapes(const std::vector<Record>& records) {
        SHPHandle shp = SHPCreate(m_dir.File("in.shp").c_str(), m_shapeType);
        if (shp == nullptr) {
            Fail("shapelib cannot create the shapefile");
        }
        for (const Record& record : records) {
            SHPObject* object = nullptr;
            if (record.null) {
                object = SHPCreateSimpleObject(SHPT_NULL, 0, nullptr, nullptr, nullptr);
            } else {
                std::vector<int> partTypes(record.partStarts.size(), SHPP_RING);
                object = SHPCreateObject(
                    m_shapeType, -1, static_cast<int>(record.partStarts.size()),
                    record.partStarts.data(), partTypes.data(), static_cast<int>(record.x.size()),
                    record.x.data(), record.y.data(), record.z.data(), record.m.data());
            }
            SHPWriteObject(shp, -1, object);
            SHPDestroyObject(object);
        }
        SHPClose(shp);
    }

    void WriteTable(std::size_t rows) {
        DBFHandle dbf = DBFCreate(m_dir.File("in.dbf").c_str());
        if (dbf == nullptr) {
            Fail("shapelib cannot create the table");
        }
        std::vector<std::pair<int, char>> fields;  // field index, kind
        const auto add = [&](bool present, const char* name, DBFFieldType type, int width,
                             int decimals, char kind) {
            if (present) {
                fields.emplace_back(DBFAddField(dbf, name, type, width, decimals), kind);
            }
        };
        add(m_table.name, "NAME", FTString, 12, 0, 'C');
        add(m_table.kind, "KIND", FTString, 6, 0, 'K');
        add(m_table.value, "VALUE", FTDouble, 12, 2, 'N');
        add(m_table.when, "WHEN", FTDate, 8, 0, 'D');
        add(m_table.flag, "FLAG", FTLogical, 1, 0, 'L');
        if (fields.empty()) {
            DBFAddField(dbf, "ID", FTInteger, 6, 0);
        }
        for (std::size_t row = 0; row < rows; ++row) {
            Lcg random{m_seeds[row] * 7 + 3};
            const int r = static_cast<int>(row);
            if (fields.empty()) {
                DBFWriteIntegerAttribute(dbf, r, 0, r);
            }
            for (const auto& [index, kind] : fields) {
                WriteValue(dbf, r, index, kind, random);
            }
        }
        DBFClose(dbf);
    }

    static void WriteValue(DBFHandle dbf, int row, int field, char kind, Lcg& random) {
        const double u = random.Next();
        if (u < 0.1) {
            DBFWriteNULLAttribute(dbf, row, field);
            return;
        }
        const int pick = static_cast<int>(random.Next() * 1000);
        switch (kind) {
            case 'C': {
                const char* const names[] = {"a&b <c>", "\xff\xfe", "Seoul", "\xea\xb0\x80", ""};
                DBFWriteStringAttribute(dbf, row, field, names[pick % 5]);
                break;
            }
            case 'K': {
                const std::string letter(1, static_cast<char>('a' + pick % 4));
                DBFWriteStringAttribute(dbf, row, field, letter.c_str());
                break;
            }
            case 'N':
                DBFWriteDoubleAttribute(dbf, row, field, (pick - 300) * 1.25);
                break;
            case 'D': {
                char dates[][9] = {"20240715", "19991231", "00000000", "2024x715"};
                DBFWriteAttributeDirectly(dbf, row, field, dates[pick % 4]);
                break;
            }
            default:
                DBFWriteLogicalAttribute(dbf, row, field, "TF?"[pick % 3]);
                break;
        }
    }

    void Write(const std::string& name, const std::string& bytes) {
        fuzzsupport::WriteBytes(m_dir.File(name), bytes);
    }

    ScratchDir m_dir;
    int m_shapeType = SHPT_POINT;
    Table m_table;
    regions::RegionLimits m_limits;
    bool m_bColors = false;
    bool m_bHeights = false;
    std::vector<std::uint64_t> m_seeds;
};

bool Completed(report::ConversionOutcome outcome) {
    return outcome == report::ConversionOutcome::Completed ||
           outcome == report::ConversionOutcome::CompletedWithSkippedRecords;
}

// Every tile complete, well-formed KML as libxml2 reads it.
void CheckEntries(const std::string& path) {
    const auto entries = fuzzsupport::ReadZipEntries(path);
    if (!entries || entries->empty()) {
        Fail("the archive does not read back with minizip");
    }
    if (entries->front().name != "doc.kml") {
        Fail("the archive does not start with doc.kml");
    }
    for (const fuzzsupport::ZipEntry& entry : *entries) {
        const std::string suffix = ".kml";
        if (entry.name.size() > suffix.size() &&
            entry.name.compare(entry.name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            !fuzzsupport::IsCompleteKml(entry.bytes)) {
            Fail(entry.name + " is not complete, well-formed KML");
        }
    }
}

// Every link resolves to a document of the archive, its Region inside the Region that
// reaches the document it is in (doc.kml's: the world); a document of placemarks has its
// content inside its link's Region and shows exactly while the link does; and every document
// is reached from doc.kml.
void CheckTree(const regiontest::Archive& archive) {
    if (!archive.problems.empty()) {
        Fail(archive.problems.front());
    }
    std::map<std::string, regiontest::Box> boxes{{"doc.kml", {90, -90, 180, -180}}};
    std::vector<std::string> pending{"doc.kml"};
    while (!pending.empty()) {
        const std::string name = pending.back();
        pending.pop_back();
        for (const regiontest::Link& link : archive.docs.at(name).links) {
            const auto child = archive.docs.find(link.target);
            if (child == archive.docs.end()) {
                Fail(name + " links to " + link.target + ", which is not in the archive");
            }
            if (!link.region.box.Inside(boxes.at(name))) {
                Fail(name + "'s link to " + link.target + " reaches out of its own Region");
            }
            const regiontest::TileDoc& doc = child->second;
            if (doc.hasContent && (!doc.content.box.Inside(link.region.box) ||
                                   link.region.minLod != doc.content.minLod ||
                                   link.region.maxLod != doc.content.maxLod)) {
                Fail(link.target + "'s Region is not its link's");
            }
            if (boxes.emplace(link.target, link.region.box).second) {
                pending.push_back(link.target);
            }
        }
    }
    if (boxes.size() != archive.docs.size()) {
        Fail("a document no link reaches");
    }
}

// The plan's deepest cells, as the archive lays them over the data's extent: where a cut
// shape's pieces get vertices of their own.
struct Grid {
    double originX = 0, originY = 0, side = 1, cells = 1;

    Grid(const regiontest::TileDoc& full, const regions::RegionLimits& limits) {
        double west = 180, east = -180, south = 90, north = -90;
        for (const std::string& tuple : full.coordinates) {
            double lon = 0, lat = 0;
            regiontest::ParseTuple(tuple, lon, lat);
            west = std::min(west, lon);
            east = std::max(east, lon);
            south = std::min(south, lat);
            north = std::max(north, lat);
        }
        originX = west;
        originY = south;
        side = std::max({east - west, north - south, 1e-9});
        const double smallest = limits.lodPixels * limits.exactViewMetres /
                                (limits.viewPixels * regions::kMetresPerDegree);
        while (side / (2 * cells) >= smallest) {
            cells *= 2;
        }
    }

    bool OnCellEdge(const std::string& tuple) const {
        double lon = 0, lat = 0;
        regiontest::ParseTuple(tuple, lon, lat);
        const auto onEdge = [&](double v, double origin) {
            const double at = (v - origin) / side * cells;
            return std::fabs(at - std::round(at)) < 1e-6;
        };
        return onEdge(lon, originX) || onEdge(lat, originY);
    }
};

// The leaves (and doc.kml's placemarks without geometry) hold every vertex of the full
// document, as often as it does; more only where shapes were cut: source vertices again (a
// polygon piece's outline) or vertices on cell edges.
void CheckLeaves(const regiontest::Archive& archive, const regiontest::TileDoc& full,
                 const regions::RegionLimits& limits) {
    std::unordered_map<std::string, long> count;
    for (const std::string& tuple : full.coordinates) {
        ++count[tuple];
    }
    std::size_t placemarks = 0;
    std::vector<std::string> added;
    for (const auto& [name, doc] : archive.docs) {
        if (!doc.leaf() && doc.hasContent) {
            continue;
        }
        placemarks += doc.placemarks;
        for (const std::string& tuple : doc.coordinates) {
            if (--count[tuple] < 0) {
                added.push_back(tuple);
            }
        }
    }
    for (const auto& [tuple, left] : count) {
        if (left > 0) {
            Fail("the leaves lose the vertex " + tuple);
        }
    }
    if (added.empty()) {
        return;
    }
    if (placemarks <= full.placemarks) {
        Fail("the leaves add the vertex " + added.front() + " to shapes that were not cut");
    }
    // A polygon's piece repeats its ring's vertices in its outline.
    const Grid grid(full, limits);
    for (const std::string& tuple : added) {
        if (count.find(tuple) == count.end() && !grid.OnCellEdge(tuple)) {
            Fail("the leaves add the vertex " + tuple + ", which is on no cell edge");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CRegionsCase input(data, size);
    regiontest::TileDoc full;
    const bool fullCompleted = Completed(input.Full(full));
    const bool completed = Completed(input.Regions("one.kmz", 1));
    if (completed != fullCompleted) {
        Fail(completed ? "the archive completed where the full document did not"
                       : "the full document completed where the archive did not");
    }
    std::string one;
    if (!completed) {
        if (fuzzsupport::ReadBytes(input.File("one.kmz"), one)) {
            Fail("a conversion that did not complete left an archive");
        }
        return 0;
    }
    if (Completed(input.Regions("three.kmz", 3)) != completed) {
        Fail("3 workers and 1 disagree on completing");
    }
    std::string three;
    if (!fuzzsupport::ReadBytes(input.File("one.kmz"), one) ||
        !fuzzsupport::ReadBytes(input.File("three.kmz"), three) || one != three) {
        Fail("3 workers wrote other bytes than 1");
    }
    const std::string expected =
        "full.kml in.dbf " +
        std::string(input.Entries().find("in.prj") != std::string::npos ? "in.prj " : "") +
        "in.shp in.shx one.kmz three.kmz ";
    if (input.Entries() != expected) {
        Fail("the conversions left files other than their outputs: " + input.Entries());
    }
    CheckEntries(input.File("one.kmz"));
    const regiontest::Archive archive = regiontest::ReadArchive(input.File("one.kmz"));
    CheckTree(archive);
    CheckLeaves(archive, full, input.Limits());
    return 0;
}
