#pragma once
// An entry's modification time as a zip archive stores it: the MS-DOS date and time, which
// run from 1980-01-01 to 2107-12-31, taken in UTC so that no time zone changes the bytes.

#include <ctime>

namespace kmz {

struct ZipDate {
    int year = 1980;
    int month = 1;  // 1 to 12
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;  // even: the format keeps two-second steps

    bool operator==(const ZipDate&) const = default;
};

// The UTC date of modified, or the nearest end of the format's range for a time outside it.
ZipDate ZipDateOf(std::time_t modified);

}  // namespace kmz
