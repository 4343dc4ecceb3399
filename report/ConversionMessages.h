#pragma once
// The texts through which a conversion tells its outcome, shared with callers that act on them.

#include <string_view>

#include "platform/WindowMessages.h"

namespace report {

inline constexpr std::string_view kMessageShpNotFound = "Shp File is not found.";
inline constexpr std::string_view kMessageShpNotReadable = "Shp File is not readable.";
inline constexpr std::string_view kMessageKmlNotAccessed = "Kml file is not accessed.";
inline constexpr std::string_view kMessageShapesSkipped =
    "Some shapes could not be read and were skipped.";
inline constexpr std::string_view kMessageCompleted = "Completed";

// Posted to the progress window of a conversion when the load is done and the document is
// about to be written; wParam and lParam are 0. The writer itself reports no progress.
inline constexpr UINT WM_CONVERT_WRITING = WM_USER + 1002;

}  // namespace report
