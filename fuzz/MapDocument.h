#pragma once
// A styled document read back with libxml2 for the map harness: the attribute fields, the
// placemarks with the folders around them, their styles, attribute values and times.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzsupport {

struct MapFolder {
    std::string name;
    std::string style;  // the class folders' styleUrl; empty for a folder of values
    std::size_t placemarks = 0;
};

struct MapPlacemark {
    std::vector<std::size_t> folders;  // into MapDocument::folders, outermost first
    std::string style;
    std::map<std::string, std::string> values;  // SimpleData by name
    std::vector<std::string> times;             // every when, begin and end
};

struct MapDocument {
    std::vector<std::string> fields;  // the Schema's SimpleField names, in order
    std::vector<MapFolder> folders;   // in document order
    std::vector<MapPlacemark> placemarks;
};

// The document text as libxml2 reads it; nothing when it is not well-formed.
std::optional<MapDocument> ReadMapDocument(std::string_view text);

}  // namespace fuzzsupport
