/*
 * Builds KML text by appending to the caller's string, so one document grows in place from several
 * calls. A link carries the Region of the tile it leads to, and a placemark is its spilled head,
 * then its geometry, then the shared tail.
 */
#include "regions/TileKml.h"

#include <charconv>
#include <vector>

#include "fullkml/FullRecordFormatter.h"
#include "regions/LeafPieces.h"
#include "regions/TileSources.h"

namespace regions {

namespace {

void AppendNumber(double value, std::string& out) {
    // The shortest text that reads back as the same double needs at most 24 characters, so 64
    // always suffice: 256.0 gives "256", -1.0 gives "-1".
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

}  // namespace

void AppendRegion(const Tile& tile, double minLod, double maxLod, std::string& out) {
    out.append("<Region>\r\n<LatLonAltBox>\r\n<north>");
    AppendNumber(tile.box.north, out);
    out.append("</north>\r\n<south>");
    AppendNumber(tile.box.south, out);
    out.append("</south>\r\n<east>");
    AppendNumber(tile.box.east, out);
    out.append("</east>\r\n<west>");
    AppendNumber(tile.box.west, out);
    out.append("</west>\r\n</LatLonAltBox>\r\n<Lod>\r\n<minLodPixels>");
    AppendNumber(minLod, out);
    out.append("</minLodPixels>\r\n<maxLodPixels>");
    AppendNumber(maxLod, out);
    out.append("</maxLodPixels>\r\n</Lod>\r\n</Region>\r\n");
}

void AppendNetworkLink(const TileNames& names, const Tile& from, const Tile& to,
                       const std::string& entry, double maxLod, std::string& out) {
    out.append("<NetworkLink>\r\n");
    AppendRegion(to, to.minLodPixels, maxLod, out);
    out.append("<Link>\r\n<href>").append(names.Href(from, entry));
    out.append("</href>\r\n<viewRefreshMode>onRegion</viewRefreshMode>\r\n</Link>\r\n");
    out.append("</NetworkLink>\r\n");
}

void AppendPlacemark(const SpilledShape& shape, fullkml::ShapeArrays geometry,
                     fullkml::CoordinateFormat format, std::string& out, const TileSources* leaf) {
    out.append(shape.head);
    // Declared outside the branch because geometry.z points into it until the geometry is written
    // below.
    std::vector<double> heights;
    if (shape.extruded) {
        // One height per vertex: 5 vertices at height 12 give five 12s. Only the by-value geometry
        // is redirected, not the caller's.
        heights.assign(static_cast<std::size_t>(geometry.vertexCount), shape.height);
        geometry.z = heights.data();
        geometry.extruded = true;
    }
    if (leaf != nullptr) {
        AppendLeafGeometryKml(shape, geometry, leaf->plan, leaf->limits, format, out);
    } else {
        fullkml::AppendGeometryKml(geometry, format, out);
    }
    fullkml::CFullRecordFormatter::AppendPlacemarkTail(out);
}

}  // namespace regions
