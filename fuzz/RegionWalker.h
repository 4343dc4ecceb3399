#pragma once
// Reads a regionated archive back as a globe would (minizip's reader, libxml2's parser) and
// plays KML 2.2's Region rules over it: which tile documents a view loads and which of them
// it draws, for a 1920 x 1080 view looking straight down.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace regiontest {

struct Box {
    double north = 0, south = 0, east = 0, west = 0;
    bool Inside(const Box& outer) const {
        return north <= outer.north && south >= outer.south && east <= outer.east &&
               west >= outer.west;
    }
};

struct Region {
    Box box;
    double minLod = 0;
    double maxLod = -1;
};

struct Link {
    std::string target;  // the entry the href resolves to
    Region region;
};

struct TileDoc {
    std::string name;
    std::size_t bytes = 0;
    bool hasContent = false;  // a Folder with a Region
    Region content;
    std::vector<Link> links;
    // Every coordinate tuple ("x,y" or "x,y,z" as written), in document order; kept with
    // Keep::Text only.
    std::vector<std::string> coordinates;
    // The longitude and latitude of every tuple, in pairs, in document order; kept with
    // Keep::Points and Keep::Text.
    std::vector<double> points;
    // Where each coordinates element (a point, a line, a ring) starts, in tuples.
    std::vector<std::size_t> runStarts;
    // Of each run (where set): whether it is a ring of a polygon's piece (its fill; its outline
    // lines draw its boundary).
    std::vector<bool> fillRuns;
    std::size_t vertices = 0;
    std::size_t placemarks = 0;
    // Of each placemark, what a click on it shows and how it is styled: its name, its styleUrl
    // (that of a polygon's piece taken back to the shape's own) and its attributes.
    std::vector<std::string> balloons;
    // Of a styled map: the ids of the document's Styles, the styleUrls it names (placemarks
    // and folders), the entries its icons resolve to, and the geometries extruded and the
    // placemarks with a time.
    std::set<std::string> styleIds;
    std::vector<std::string> styleUrls;
    std::vector<std::string> icons;
    std::size_t extruded = 0;
    std::size_t timed = 0;
    bool leaf() const { return hasContent && content.maxLod < 0; }
};

struct Archive {
    std::vector<std::string> entries;  // in archive order
    std::map<std::string, TileDoc> docs;
    // Unparsable tiles, hrefs that resolve to nothing, styleUrls that name no Style, icons
    // that are not in the archive.
    std::vector<std::string> problems;
};

// What of the coordinates a reader keeps: the counts only, the points parsed (16 bytes a
// vertex, for archives too large to hold as text), or the text too.
enum class Keep { Counts, Points, Text };

// Reads every entry (the .kml ones as documents); problems lists what a globe could not open.
Archive ReadArchive(const std::string& path, Keep keep = Keep::Text);

// The coordinate tuples and placemarks of a plain KML document (the --full one).
TileDoc ReadDocument(const std::string& path);

// A view: its centre and its scale in pixels per degree of latitude.
struct View {
    double lon = 0;
    double lat = 0;
    double pixelsPerDegree = 1;
    double width = 1920;
    double height = 1080;
    Box Bounds() const;
};

struct ViewLoad {
    std::set<std::string> loaded;  // documents fetched
    std::set<std::string> drawn;   // documents whose content shows
    std::size_t loadedVertices = 0;
    std::size_t loadedBytes = 0;
    std::size_t drawnVertices = 0;
};

ViewLoad Play(const Archive& archive, const View& view);

// The box of the root's content: doc.kml's own, or that of the link to its placemarks
// (the union of its links' boxes); empty without geometry.
bool RootExtent(const Archive& archive, Box& extent);

// Views as a user pans and zooms: each centred at a vertex of the leaves taken at random, its
// width log-uniform from narrowestMetres to the widest view (the one that shows the root's
// whole box). The same seed gives the same views. Needs the points kept.
std::vector<View> RandomViews(const Archive& archive, std::size_t count, std::uint64_t seed,
                              double narrowestMetres = 300);

// The view's width on the ground, in metres.
double WidthMetres(const View& view);

// Of the view's 60-pixel cells, those that the leaves' geometry (every source vertex, lines
// and rings as their segments) meets, and of those, the ones the drawn documents' geometry
// meets too. Needs the coordinates kept.
struct Coverage {
    std::size_t sourceCells = 0;
    std::size_t coveredCells = 0;
    std::size_t drawnElsewhere = 0;  // cells drawn where no source geometry lies
    // Of those, the cells with no source geometry within kNearPixels of them either: an
    // inner tile's geometry may stray by its simplification's pixel and its rounding's half.
    std::size_t drawnFar = 0;
    // The part of the source's cells drawn: 1 where the view shows no source geometry.
    double Covered() const {
        return sourceCells == 0
                   ? 1
                   : static_cast<double>(coveredCells) / static_cast<double>(sourceCells);
    }
};
Coverage CoverageOf(const Archive& archive, const View& view, const ViewLoad& load);

inline constexpr double kNearPixels = 1.5;

// The styleUrl a polygon's piece names for the shape's own one.
inline constexpr char kPieceStyleSuffix[] = "-piece";

// The coordinate tuple's longitude and latitude.
bool ParseTuple(const std::string& tuple, double& lon, double& lat);

}  // namespace regiontest
