#pragma once
// Reads the text of a .prj file, the ESRI WKT that names a shapefile's coordinate system.

#include <string>

namespace crs {

enum class PrjReadOutcome {
    Read,
    Absent,      // no such file, or no regular file: as if there were none
    Unreadable,  // there, but it cannot be read; the result's text is the reason
};

struct PrjText {
    PrjReadOutcome outcome = PrjReadOutcome::Absent;
    std::string text;  // the file's text when read, the reason when unreadable
};

// A .prj holds one WKT definition of a few hundred bytes: anything past this is no .prj.
inline constexpr std::size_t kMaxPrjBytes = 1 << 20;

PrjText ReadPrjFile(const std::string& path);

}  // namespace crs
