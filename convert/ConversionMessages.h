#pragma once
// The texts through which a conversion tells its outcome, shared with callers that act on them.

#include <string_view>

inline constexpr std::string_view kMessageShpNotFound = "Shp File is not found.";
inline constexpr std::string_view kMessageShpNotReadable = "Shp File is not readable.";
inline constexpr std::string_view kMessageKmlNotAccessed = "Kml file is not accessed.";
inline constexpr std::string_view kMessageShapesSkipped =
    "Some shapes could not be read and were skipped.";
inline constexpr std::string_view kMessageCompleted = "Completed";
