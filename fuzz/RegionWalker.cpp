/*
 * Unpacks the KML documents of a KMZ into TileDoc records with minizip and libxml2, then simulates
 * a viewer that starts at doc.kml and follows links whose regions are active in a given view.
 * ReadArchive fills the Archive and lists unreadable documents and dangling references as
 * problems; Play walks the links for one View, and CoverageOf compares the cells that walk drew
 * with those the source geometry reaches. RandomViews picks repeatable views centred on vertices
 * of the archive. Geometry is flat: points holds two numbers per vertex, while runStarts counts in
 * vertices. Keep::Counts leaves points empty, so coverage and random views need an archive read
 * with another Keep.
 */
#include "fuzz/RegionWalker.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <minizip/unzip.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace regiontest {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The type is tested first because text and comment nodes also carry names in libxml2. The stored
// name leaves out a declared namespace prefix, so elements match whatever their namespace.
bool Is(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Looks at direct children only and returns the first match, or null. The node itself must not be
// null.
const xmlNode* Child(const xmlNode* node, const char* name) {
    for (const xmlNode* c = node->children; c != nullptr; c = c->next) {
        if (Is(c, name)) {
            return c;
        }
    }
    return nullptr;
}

// A null node gives an empty string, so callers can pass Child's result straight in. libxml2
// returns a newly allocated copy of the content, which has to be freed once it is in the string;
// whitespace is kept.
std::string Text(const xmlNode* node) {
    if (node == nullptr) {
        return {};
    }
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content != nullptr ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

// A missing or non-numeric child yields 0, since strtod finds no number in the text.
double Number(const xmlNode* node, const char* name) {
    return std::strtod(Text(Child(node, name)).c_str(), nullptr);
}

Region ReadRegion(const xmlNode* region) {
    Region r;
    if (const xmlNode* box = Child(region, "LatLonAltBox")) {
        r.box = {Number(box, "north"), Number(box, "south"), Number(box, "east"),
                 Number(box, "west")};
    }
    if (const xmlNode* lod = Child(region, "Lod")) {
        r.minLod = Number(lod, "minLodPixels");
        // An absent maxLodPixels becomes -1, which Active reads as no upper limit. Number alone
        // would give 0 and hide every box that has a size.
        r.maxLod = Child(lod, "maxLodPixels") != nullptr ? Number(lod, "maxLodPixels") : -1;
    }
    return r;
}

// The strict size comparison keeps the subtraction from wrapping, and guarantees that some style
// is left when Balloon cuts the suffix off. A style made of the suffix alone is no piece.
bool IsPiece(const xmlNode* placemark) {
    const std::string style = Text(Child(placemark, "styleUrl"));
    const std::string suffix = kPieceStyleSuffix;
    return style.size() > suffix.size() &&
           style.compare(style.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Joins name, style and attributes into one comparable string: name "A", style "#s" and a field
// POP of 5 give "A|#s|POP=5". The piece suffix is cut from the style, so a piece and a whole
// placemark with the same data give the same string.
std::string Balloon(const xmlNode* placemark) {
    std::string balloon = Text(Child(placemark, "name"));
    std::string style = Text(Child(placemark, "styleUrl"));
    if (IsPiece(placemark)) {
        style.resize(style.size() - std::string(kPieceStyleSuffix).size());
    }
    balloon.append("|").append(style);
    const xmlNode* data = Child(placemark, "ExtendedData");
    data = data != nullptr ? Child(data, "SchemaData") : nullptr;
    for (const xmlNode* c = data != nullptr ? data->children : nullptr; c != nullptr; c = c->next) {
        if (Is(c, "SimpleData")) {
            xmlChar* name = xmlGetProp(c, reinterpret_cast<const xmlChar*>("name"));
            balloon.append("|").append(name != nullptr ? reinterpret_cast<const char*>(name) : "");
            balloon.append("=").append(Text(c));
            xmlFree(name);
        }
    }
    return balloon;
}

// Appends the tuples of one coordinates element's text to doc, as keep asks.
void CollectTuples(const std::string& text, Keep keep, bool fill, TileDoc& doc) {
    // Recorded before any tuple is read, so the run starts at the current vertex count, and an
    // empty element still adds a run of no vertices. runStarts and fillRuns grow together and
    // share their index.
    doc.runStarts.push_back(doc.vertices);
    doc.fillRuns.push_back(fill);
    const char* at = text.c_str();
    const char* const end = at + text.size();
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (at < end) {
        while (at < end && space(*at)) {
            ++at;
        }
        const char* first = at;
        while (at < end && !space(*at)) {
            ++at;
        }
        // Only whitespace was left. Without this stop, the newline after the last tuple would
        // count as one more vertex.
        if (first == at) {
            break;
        }
        // Counted before the Keep::Counts shortcut, so vertices comes out the same for every Keep.
        ++doc.vertices;
        if (keep == Keep::Counts) {
            continue;
        }
        const std::string tuple(first, at);
        double lon = 0;
        double lat = 0;
        // A tuple that ParseTuple refuses still adds a pair, with lat left at 0, so points keeps
        // two numbers per vertex and runStarts stays valid as an index into it.
        ParseTuple(tuple, lon, lat);
        doc.points.push_back(lon);
        doc.points.push_back(lat);
        if (keep == Keep::Text) {
            doc.coordinates.push_back(tuple);
        }
    }
}

// Every tuple below node, and the placemarks. piece: node lies in a polygon's piece; fill: in
// its rings.
void Collect(const xmlNode* node, Keep keep, TileDoc& doc, bool piece = false, bool fill = false) {
    for (const xmlNode* c = node->children; c != nullptr; c = c->next) {
        if (Is(c, "Placemark")) {
            ++doc.placemarks;
            doc.balloons.push_back(Balloon(c));
            // Each placemark decides anew whether it is a piece, and its fill starts as false
            // whatever the caller passed.
            Collect(c, keep, doc, IsPiece(c), false);
            continue;
        }
        if (Is(c, "styleUrl")) {
            // Kept with any piece suffix, unlike in Balloon, because ReadArchive looks up the
            // exact style id.
            doc.styleUrls.push_back(Text(c));
        }
        if (Is(c, "extrude") && Text(c) == "1") {
            ++doc.extruded;
        }
        if (Is(c, "TimeStamp") || Is(c, "TimeSpan")) {
            ++doc.timed;
        }
        if (Is(c, "coordinates")) {
            CollectTuples(Text(c), keep, fill, doc);
            continue;
        }
        // Once set, fill holds for everything below. In a piece, coordinates under a LinearRing
        // become a fill run, while those of a LineString beside the polygon do not.
        Collect(c, keep, doc, piece, fill || (piece && Is(c, "LinearRing")));
    }
}

// Resolves href against the folder of the document naming it: "../doc.kml" in "tiles/a.kml"
// becomes "doc.kml". This is pure text work without touching the disk, and the normal form is what
// lets the result match archive entry names.
std::string Resolve(const std::string& from, const std::string& href) {
    const std::filesystem::path base = std::filesystem::path(from).parent_path();
    return (base / href).lexically_normal().string();
}

// A link with a Region is loaded on region; one without is loaded once, at every view.
Link ReadLink(const std::string& name, const xmlNode* networkLink) {
    Link link;
    const xmlNode* region = Child(networkLink, "Region");
    // Without a Region the link gets the whole world with no size limits, so Active accepts it for
    // any view that meets that box.
    link.region = region != nullptr ? ReadRegion(region) : Region{{90, -90, 180, -180}, 0, -1};
    const xmlNode* l = Child(networkLink, "Link");
    link.target = Resolve(name, Text(l != nullptr ? Child(l, "href") : nullptr));
    const std::string refresh = Text(l != nullptr ? Child(l, "viewRefreshMode") : nullptr);
    // A link with a Region must refresh with onRegion, and one without must name no
    // viewRefreshMode. Otherwise the target is given a suffix that keeps it from matching an
    // entry, so ReadArchive reports it and Load stops there.
    if (l == nullptr || (region != nullptr ? refresh != "onRegion" : !refresh.empty())) {
        link.target += " (not loaded on region)";
    }
    return link;
}

// Returns false when the bytes are not XML or the root has no direct Document child; doc may then
// be partly filled and should be dropped. name is also the base against which links and icons are
// resolved.
bool ParseDoc(const std::string& name, const std::string& bytes, Keep keep, TileDoc& doc) {
    // Network access is off, and the parser's size limits are lifted because one coordinates
    // element can be very long. Messages are silenced; a null result is the only sign of failure.
    xmlDoc* xml =
        xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), name.c_str(), nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
    if (xml == nullptr) {
        return false;
    }
    doc.name = name;
    doc.bytes = bytes.size();
    const xmlNode* root = xmlDocGetRootElement(xml);
    const xmlNode* document = root != nullptr ? Child(root, "Document") : nullptr;
    if (document == nullptr) {
        xmlFreeDoc(xml);
        return false;
    }
    for (const xmlNode* c = document->children; c != nullptr; c = c->next) {
        if (Is(c, "Style")) {
            xmlChar* id = xmlGetProp(c, reinterpret_cast<const xmlChar*>("id"));
            doc.styleIds.insert(id != nullptr ? reinterpret_cast<const char*>(id) : "");
            xmlFree(id);
            const xmlNode* icon = Child(c, "IconStyle");
            icon = icon != nullptr ? Child(icon, "Icon") : nullptr;
            if (icon != nullptr) {
                doc.icons.push_back(Resolve(name, Text(Child(icon, "href"))));
            }
        }
        // A folder with a Region holds the document's own content, drawn only while that Region is
        // active. If there are several, the last one's Region is kept.
        if (Is(c, "Folder") && Child(c, "Region") != nullptr) {
            doc.hasContent = true;
            doc.content = ReadRegion(Child(c, "Region"));
        }
        if (Is(c, "NetworkLink")) {
            doc.links.push_back(ReadLink(name, c));
        }
        // The folders of a document of several trees, each linking the root of one.
        if (Is(c, "Folder") && Child(c, "Region") == nullptr) {
            for (const xmlNode* f = c->children; f != nullptr; f = f->next) {
                if (Is(f, "NetworkLink")) {
                    doc.links.push_back(ReadLink(name, f));
                }
            }
        }
    }
    // The loop above sees only the upper levels; this walk goes through the whole Document for
    // geometry, placemarks and style references.
    Collect(document, keep, doc);
    xmlFreeDoc(xml);
    return true;
}

// The projected side, sqrt of the area in pixels, of a box seen at the view's scale.
double ProjectedSide(const Box& box, double pixelsPerDegree) {
    // A degree of longitude shrinks with the cosine of the box's middle latitude. A box of 1 by 1
    // degree centred on latitude 60, at 100 pixels per degree, is 50 by 100 pixels, so its side is
    // about 70.7.
    const double latitude = (box.north + box.south) / 2 * kPi / 180;
    const double w = (box.east - box.west) * std::cos(latitude) * pixelsPerDegree;
    const double h = (box.north - box.south) * pixelsPerDegree;
    // An inverted box has a negative product; clamping it to 0 keeps the root from being NaN.
    return std::sqrt(std::max(w * h, 0.0));
}

// Touching edges count as meeting, so a box without width or height can still match. Longitudes
// are compared as plain numbers, with no wrapping at 180 degrees.
bool Meets(const Box& a, const Box& b) {
    return a.west <= b.east && b.west <= a.east && a.south <= b.north && b.south <= a.north;
}

// Both size limits are inclusive. A box with a side of 70.7 pixels is inactive under a minLod of
// 128 and becomes active once zooming in brings it to 128.
bool Active(const Region& region, const View& view) {
    if (!Meets(region.box, view.Bounds())) {
        return false;
    }
    const double side = ProjectedSide(region.box, view.pixelsPerDegree);
    return side >= region.minLod && (region.maxLod < 0 || side <= region.maxLod);
}

void Load(const Archive& archive, const std::string& name, const View& view, ViewLoad& load) {
    const auto found = archive.docs.find(name);
    // The insert both marks the document as loaded and detects a repeat, so link cycles end and a
    // document reached twice is counted once. Names absent from the archive are never marked.
    if (found == archive.docs.end() || !load.loaded.insert(name).second) {
        return;
    }
    const TileDoc& doc = found->second;
    load.loadedVertices += doc.vertices;
    load.loadedBytes += doc.bytes;
    // Loading and drawing are separate: a document whose content is outside its limits still costs
    // its vertices and bytes, but draws nothing.
    if (!doc.hasContent || Active(doc.content, view)) {
        load.drawn.insert(name);
        load.drawnVertices += doc.vertices;
    }
    for (const Link& link : doc.links) {
        // Only the link's own region decides, so finer documents are still reached after this
        // one's content has passed its maxLod.
        if (Active(link.region, view)) {
            Load(archive, link.target, view, load);
        }
    }
}

// Calls segment(lon0, lat0, lon1, lat1) for each segment of each run of doc but the rings of
// polygons' pieces, and for a run of one tuple (a point) with both ends at it. A piece's
// outline lines draw its shape's boundary; its rings' edges along the cells it was cut at
// lie inside the fill, which covers them.
template <typename Segment>
void ForEachSegment(const TileDoc& doc, Segment segment) {
    const std::size_t tuples = doc.points.size() / 2;
    for (std::size_t run = 0; run < doc.runStarts.size(); ++run) {
        if (run < doc.fillRuns.size() && doc.fillRuns[run]) {
            continue;
        }
        // A run ends where the next begins, the last one at the end of points. The outer min
        // yields an empty range when points was not kept.
        const std::size_t end =
            std::min(run + 1 < doc.runStarts.size() ? doc.runStarts[run + 1] : tuples, tuples);
        for (std::size_t i = doc.runStarts[run]; i < end; ++i) {
            // The first tuple of a run is paired with itself, which is how a lone point is
            // reported. A run of three tuples gives the pairs (0,0), (0,1) and (1,2), never one
            // that joins two runs.
            const std::size_t last = i > doc.runStarts[run] ? i - 1 : i;
            segment(doc.points[2 * last], doc.points[2 * last + 1], doc.points[2 * i],
                    doc.points[2 * i + 1]);
        }
    }
}

// In cell units: columns count eastwards from the view's west edge and rows downwards from its
// north edge, so top is less than bottom.
struct CellBox {
    double left, right, top, bottom;
};

// Whether the segment from (u0, v0) to (u1, v1) meets the box (Liang and Barsky's clipping).
bool SegmentMeets(double u0, double v0, double u1, double v1, const CellBox& box) {
    // enter and leave bound the part of the segment, from 0 to 1, inside all edges tested so far.
    // For the box 0 to 1 both ways and a segment from (-1, 0.5) to (1, 0.5), the left edge raises
    // enter to 0.5 and the right edge leaves leave at 1, so they meet.
    double enter = 0;
    double leave = 1;
    const double du = u1 - u0;
    const double dv = v1 - v0;
    const double p[] = {-du, du, -dv, dv};
    const double q[] = {u0 - box.left, box.right - u0, v0 - box.top, box.bottom - v0};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this edge, so it is either wholly on the inner side or
        // misses the box. A point has all four p at zero and is decided here alone.
        if (p[i] == 0) {
            if (q[i] < 0) {
                return false;
            }
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) {
            enter = std::max(enter, t);
        } else {
            leave = std::min(leave, t);
        }
    }
    // Equality counts, so touching just an edge or a corner is a meeting.
    return enter <= leave;
}

}  // namespace

Archive ReadArchive(const std::string& path, Keep keep) {
    Archive archive;
    unzFile zip = unzOpen64(path.c_str());
    if (zip == nullptr) {
        archive.problems.push_back("not a zip archive");
        return archive;
    }
    for (int more = unzGoToFirstFile(zip); more == UNZ_OK; more = unzGoToNextFile(zip)) {
        char name[512];
        unz_file_info64 info{};
        unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        std::string bytes(info.uncompressed_size, '\0');
        // The read must return exactly the size the entry declares. Closing is part of the test
        // because minizip reports a checksum mismatch only then.
        const bool read =
            unzOpenCurrentFile(zip) == UNZ_OK &&
            unzReadCurrentFile(zip, bytes.data(), static_cast<unsigned>(bytes.size())) ==
                static_cast<int>(bytes.size()) &&
            unzCloseCurrentFile(zip) == UNZ_OK;
        // Every entry is listed, not just the KML ones, because icons are looked up here later.
        archive.entries.push_back(name);
        if (std::filesystem::path(name).extension() != ".kml") {
            continue;
        }
        TileDoc doc;
        if (!read || !ParseDoc(name, bytes, keep, doc)) {
            archive.problems.push_back(std::string(name) + " does not read or parse");
            continue;
        }
        archive.docs[name] = std::move(doc);
    }
    unzClose(zip);
    // References are checked only after all entries are read, since a document may link to one
    // stored after it.
    for (const auto& [name, doc] : archive.docs) {
        for (const Link& link : doc.links) {
            if (archive.docs.count(link.target) == 0) {
                archive.problems.push_back(name + " links to " + link.target +
                                           ", which is not in the archive");
            }
        }
        for (const std::string& url : doc.styleUrls) {
            const std::size_t hash = url.find('#');
            // "#s" means a style in the same document, while "../doc.kml#s" in "tiles/a.kml" is
            // sought in "doc.kml". With no hash the whole url is taken as the file, and the test
            // below reports it before hash + 1 is used.
            const std::string file =
                hash == 0 ? name : Resolve(name, url.substr(0, std::min(hash, url.size())));
            const auto target = archive.docs.find(file);
            if (hash == std::string::npos || target == archive.docs.end() ||
                target->second.styleIds.count(url.substr(hash + 1)) == 0) {
                archive.problems.push_back(name);
                archive.problems.back()
                    .append(" names the style ")
                    .append(url)
                    .append(", which is not in the archive");
            }
        }
        for (const std::string& icon : doc.icons) {
            if (std::find(archive.entries.begin(), archive.entries.end(), icon) ==
                archive.entries.end()) {
                archive.problems.push_back(name);
                archive.problems.back()
                    .append(" names the icon ")
                    .append(icon)
                    .append(", which is not in the archive");
            }
        }
    }
    return archive;
}

// Reads a lone KML file, keeping the text of its tuples. A file that cannot be opened or parsed
// gives a TileDoc without geometry rather than an error.
TileDoc ReadDocument(const std::string& path) {
    std::string bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
            bytes.append(buffer, n);
        }
        std::fclose(file);
    }
    TileDoc doc;
    ParseDoc(path, bytes, Keep::Text, doc);
    return doc;
}

// Undoes the scaling in ProjectedSide. At latitude 60 and 100 pixels per degree, a view 1200
// pixels wide and 600 high reaches 12 degrees east and west but 3 degrees north and south.
Box View::Bounds() const {
    const double halfWidth = width / 2 / (pixelsPerDegree * std::cos(lat * kPi / 180));
    const double halfHeight = height / 2 / pixelsPerDegree;
    return {lat + halfHeight, lat - halfHeight, lon + halfWidth, lon - halfWidth};
}

Coverage CoverageOf(const Archive& archive, const View& view, const ViewLoad& load) {
    const Box bounds = view.Bounds();
    // Whole cells only, stretched to fill the view: 1000 pixels give 16 columns of 62.5 pixels
    // each.
    const long columns = static_cast<long>(view.width / 60);
    const long rows = static_cast<long>(view.height / 60);
    const double cellWidth = (bounds.east - bounds.west) / static_cast<double>(columns);
    const double cellHeight = (bounds.north - bounds.south) / static_cast<double>(rows);
    // Every cell a segment of a line or ring (or a point) meets, found exactly: a simplified
    // line has few vertices far apart, and one that clips a cell's corner between two points
    // taken along it is still drawn in that cell.
    // grow: how far past its edges a cell reaches, in cells.
    const auto cellsOf = [&](const TileDoc& doc, std::vector<char>& cells, double grow) {
        ForEachSegment(doc, [&](double lastLon, double lastLat, double lon, double lat) {
            const double u0 = (lastLon - bounds.west) / cellWidth;
            const double v0 = (bounds.north - lastLat) / cellHeight;
            const double u1 = (lon - bounds.west) / cellWidth;
            const double v1 = (bounds.north - lat) / cellHeight;
            // Drops segments whose bounding range lies more than grow outside the grid, which
            // spares the cell loop for most far-away geometry.
            if (std::max(u0, u1) < -grow ||
                std::min(u0, u1) > static_cast<double>(columns) + grow ||
                std::max(v0, v1) < -grow || std::min(v0, v1) > static_cast<double>(rows) + grow) {
                return;
            }
            const auto first = [&](double a, double b) {
                // With last, gives the candidate cells, clamped to the grid. A segment from 2.3 to
                // 4.1 tries columns 2 to 4, or 1 to 4 with a grow of 0.5; SegmentMeets then
                // decides on each.
                return std::max(0L, static_cast<long>(std::floor(std::min(a, b) - grow)));
            };
            const auto last = [&](double a, double b, long count) {
                return std::min(count - 1, static_cast<long>(std::floor(std::max(a, b) + grow)));
            };
            const long lastColumn = last(u0, u1, columns);
            const long lastRow = last(v0, v1, rows);
            for (long row = first(v0, v1); row <= lastRow; ++row) {
                for (long column = first(u0, u1); column <= lastColumn; ++column) {
                    const CellBox box{
                        static_cast<double>(column) - grow, static_cast<double>(column + 1) + grow,
                        static_cast<double>(row) - grow, static_cast<double>(row + 1) + grow};
                    if (SegmentMeets(u0, v0, u1, v1, box)) {
                        cells[static_cast<std::size_t>(row * columns + column)] = 1;
                    }
                }
            }
        });
    };
    const auto cellCount = static_cast<std::size_t>(columns * rows);
    std::vector<char> source(cellCount, 0);
    std::vector<char> near(cellCount, 0);
    std::vector<char> drawn(cellCount, 0);
    for (const auto& [name, doc] : archive.docs) {
        // The reference is taken from the archive, not from what was loaded: documents without a
        // content Region, plus leaves whose content meets the view.
        if ((doc.leaf() || !doc.hasContent) &&
            (!doc.hasContent || Meets(doc.content.box, bounds))) {
            cellsOf(doc, source, 0);
            // Marks the same geometry with cells widened by kNearPixels, divided by 60 to turn
            // pixels into cells.
            cellsOf(doc, near, kNearPixels / 60);
        }
    }
    for (const std::string& name : load.drawn) {
        // at throws for an unknown name, so load must come from playing this same archive.
        cellsOf(archive.docs.at(name), drawn, 0);
    }
    Coverage coverage;
    for (std::size_t cell = 0; cell < cellCount; ++cell) {
        coverage.sourceCells += source[cell] != 0 ? 1 : 0;
        if (drawn[cell] != 0) {
            // Each drawn cell is either covered or drawn elsewhere. drawnFar is counted in
            // addition, for drawn cells that even the widened source cells do not reach.
            ++(source[cell] != 0 ? coverage.coveredCells : coverage.drawnElsewhere);
            coverage.drawnFar += near[cell] != 0 ? 0 : 1;
        }
    }
    return coverage;
}

namespace {

// A small deterministic generator (splitmix64), the same on every platform.
struct SplitMix {
    // The generator's whole state, advanced before each output. The arithmetic wraps modulo 2^64,
    // so a seed gives the same sequence everywhere.
    std::uint64_t state;
    std::uint64_t Next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53, so the result
    // is at least 0 and below 1.
    double Uniform() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }
};

// Approximate length of a degree of latitude. WidthMetres and RandomViews convert in opposite
// directions and must use the same value.
constexpr double kMetresPerDegree = 111320;

}  // namespace

// Needs no cosine, because pixelsPerDegree is the scale along a meridian: 1000 pixels at 100 per
// degree are 10 degrees, or 1,113,200 metres.
double WidthMetres(const View& view) {
    return view.width / view.pixelsPerDegree * kMetresPerDegree;
}

// Uses the root's own content box if it has one, otherwise the union of its links' boxes. Returns
// false and leaves extent alone when doc.kml is absent or has neither.
bool RootExtent(const Archive& archive, Box& extent) {
    const auto root = archive.docs.find("doc.kml");
    if (root == archive.docs.end()) {
        return false;
    }
    const TileDoc& doc = root->second;
    if (doc.hasContent) {
        extent = doc.content.box;
        return true;
    }
    for (std::size_t i = 0; i < doc.links.size(); ++i) {
        const Box& box = doc.links[i].region.box;
        // The first box replaces whatever the caller's extent held, which would otherwise be
        // merged into the union.
        extent = i == 0 ? box
                        : Box{std::max(extent.north, box.north), std::min(extent.south, box.south),
                              std::max(extent.east, box.east), std::min(extent.west, box.west)};
    }
    return !doc.links.empty();
}

std::vector<View> RandomViews(const Archive& archive, std::size_t count, std::uint64_t seed,
                              double narrowestMetres) {
    Box extent;
    std::vector<const TileDoc*> leaves;
    std::vector<std::size_t> ends;  // of each leaf's points, counted over the leaves
    for (const auto& [name, doc] : archive.docs) {
        if ((doc.leaf() || !doc.hasContent) && !doc.points.empty()) {
            leaves.push_back(&doc);
            ends.push_back((ends.empty() ? 0 : ends.back()) + doc.points.size() / 2);
        }
    }
    // No views without an extent or vertices. This also keeps the modulo below from dividing by
    // zero.
    if (!RootExtent(archive, extent) || leaves.empty()) {
        return {};
    }
    View widest;
    const double cosine = std::cos((extent.north + extent.south) / 2 * kPi / 180);
    // The smaller of the two scales is the one at which the whole extent fits. The 1e-9 floors
    // avoid division by zero when the extent is a point or a line.
    widest.pixelsPerDegree =
        std::min(widest.width / std::max((extent.east - extent.west) * cosine, 1e-9),
                 widest.height / std::max(extent.north - extent.south, 1e-9));
    // Never below narrowestMetres, so the ratio used for the widths is at least 1.
    const double widestMetres = std::max(WidthMetres(widest), narrowestMetres);
    SplitMix random{seed};
    std::vector<View> views;
    for (std::size_t i = 0; i < count; ++i) {
        // Every vertex counts alike, so leaves with more vertices get more views. Each view uses
        // two draws in a fixed order, so a larger count with the same seed starts with the same
        // views.
        const auto vertex = static_cast<std::size_t>(random.Next() % ends.back());
        // Finds the first leaf whose running total exceeds vertex. With ends of 3 and 5, vertex 2
        // is the third point of leaf 0 and vertex 3 the first point of leaf 1.
        const std::size_t leaf = static_cast<std::size_t>(
            std::upper_bound(ends.begin(), ends.end(), vertex) - ends.begin());
        const std::size_t at = vertex - (leaf == 0 ? 0 : ends[leaf - 1]);
        View view;
        view.lon = leaves[leaf]->points[2 * at];
        view.lat = leaves[leaf]->points[2 * at + 1];
        // Spreads widths evenly over their logarithm, so close and wide views are equally likely:
        // between 100 and 10000 metres, a draw of 0.5 gives 1000. narrowestMetres must be above
        // zero.
        const double metres =
            narrowestMetres * std::pow(widestMetres / narrowestMetres, random.Uniform());
        view.pixelsPerDegree = view.width / metres * kMetresPerDegree;
        views.push_back(view);
    }
    return views;
}

// The root is loaded whatever the view shows; from there on regions decide. An archive without
// doc.kml gives an empty load.
ViewLoad Play(const Archive& archive, const View& view) {
    ViewLoad load;
    Load(archive, "doc.kml", view, load);
    return load;
}

// Reads "12.5,47,300" as lon 12.5 and lat 47 and ignores the altitude. Without a comma right after
// the first number it returns false, with lon already overwritten and lat untouched.
bool ParseTuple(const std::string& tuple, double& lon, double& lat) {
    char* end = nullptr;
    lon = std::strtod(tuple.c_str(), &end);
    if (end == nullptr || *end != ',') {
        return false;
    }
    lat = std::strtod(end + 1, &end);
    return true;
}

}  // namespace regiontest
