// Entry times as zip stores them: the MS-DOS range clamped as whole dates, the same bytes in
// every time zone.

#include "kmz/ZipTime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include "kmz/ZipEntryWriter.h"
#include "tests/support/TempDir.h"

using namespace kmz;

namespace {

// Seconds since 1970 of a UTC date, by the proleptic Gregorian calendar (days from civil).
std::time_t Utc(long long year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before.
    year -= month <= 2 ? 1 : 0;
    // Division truncates towards zero, so negative years are shifted first to round down: year -1
    // falls in era -1, not 0.
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yoe = year - era * 400;
    // Days since 1 March: for 15 July the month term is (153 * 4 + 2) / 5 = 122, and 14 more give
    // 136.
    const long long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days. For 1 January 1970, 4 * 146097 + 135080 - 719468 gives
    // 0.
    const long long days = era * 146097 + doe - 719468;
    return static_cast<std::time_t>(days * 86400 + hour * 3600 + minute * 60 + second);
}

// Sets TZ for the scope of a test and puts the old one back.
class CTimeZone {
public:
    explicit CTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            // Copied, since the setenv below may invalidate the pointer from getenv. The flag
            // tells a TZ that was set but empty from one that was not set.
            m_old = old;
            m_hadOld = true;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~CTimeZone() {
        if (m_hadOld) {
            setenv("TZ", m_old.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    CTimeZone(const CTimeZone&) = delete;
    CTimeZone& operator=(const CTimeZone&) = delete;

private:
    std::string m_old;
    bool m_hadOld = false;
};

TEST(ZipTime, DatesOutsideTheRangeClampToItsEnds) {
    struct Case {
        const char* name;
        std::time_t when;
        ZipDate expected;
    };
    const ZipDate earliest{1980, 1, 1, 0, 0, 0};
    // Seconds are stored in steps of two, so the last moment ends in 58.
    const ZipDate latest{2107, 12, 31, 23, 59, 58};
    const Case cases[] = {
        {"an ordinary date", Utc(2024, 7, 15, 8, 30, 42), {2024, 7, 15, 8, 30, 42}},
        {"an odd second, to the step below", Utc(2024, 7, 15, 8, 30, 43), {2024, 7, 15, 8, 30, 42}},
        {"the first moment", Utc(1980, 1, 1), earliest},
        {"the last day of 1979", Utc(1979, 12, 31, 12), earliest},
        {"before 1970", Utc(1960, 5, 5), earliest},
        {"the last moment", Utc(2107, 12, 31, 23, 59, 59), latest},
        {"the first moment past it", Utc(2108, 1, 1), latest},
        {"2200", Utc(2200, 6, 15, 12), latest},
        {"a year past int's range", std::numeric_limits<std::time_t>::max(), latest},
        {"a year before int's range", std::numeric_limits<std::time_t>::min(), earliest},
    };
    // POSIX signs run against the usual ones: KST-9 is nine hours ahead of UTC, HST10 ten behind.
    // A conversion by local time would push the moments at the range's ends across a year.
    for (const char* zone : {"UTC0", "KST-9", "HST10"}) {
        const CTimeZone tz(zone);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " in " + zone);
            EXPECT_EQ(ZipDateOf(c.when), c.expected);
        }
    }
}

std::string ArchiveOfOneEntry(const std::string& path, std::time_t modified) {
    std::FILE* file = std::fopen(path.c_str(), "w+b");
    EXPECT_NE(file, nullptr);
    CZipEntryWriter zip(file);
    EXPECT_TRUE(zip.Begin("doc.kml", 1, modified));
    // These two bytes are a complete deflate stream of no data; the explicit length keeps the zero
    // byte, where a C string would end.
    EXPECT_TRUE(zip.Append(std::string_view("\x03\x00", 2), 0, 0));
    EXPECT_TRUE(zip.Finish());
    // Closed before reading back, so that what stdio still buffers reaches the file.
    std::fclose(file);
    return testsupport::ReadFileBytes(path);
}

// The archive's bytes do not depend on the time zone, near the ends of the range either.
TEST(ZipTime, ArchivesAreTheSameInEveryTimeZone) {
    const testsupport::TempDir dir;
    // Nine hours east, the first falls on the next day and the last in 2108, past the range, so a
    // use of local time would change the bytes.
    for (const std::time_t when :
         {Utc(2024, 7, 15, 23, 30), Utc(1980, 1, 1, 3), Utc(2107, 12, 31, 20)}) {
        std::string utc;
        {
            const CTimeZone tz("UTC0");
            utc = ArchiveOfOneEntry(dir.File("utc.kmz"), when);
        }
        const CTimeZone tz("KST-9");
        EXPECT_EQ(ArchiveOfOneEntry(dir.File("kst.kmz"), when), utc) << when;
    }
}

}  // namespace
