// Table values as KML times: the forms taken, the forms refused.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cartography/TimeText.h"

using namespace cartography;

namespace {

struct TimeCase {
    const char* text;
    bool dbaseDate;
    std::optional<std::string> time;
};

TEST(TimeText, IsoFormsAndDbaseDates) {
    const TimeCase cases[] = {
        {"20240229", true, "2024-02-29"},
        {"20230229", true, std::nullopt},  // no 29 February in 2023
        {"2024", false, "2024"},
        {"2024-07", false, "2024-07"},
        {"2024-07-15", false, "2024-07-15"},
        {"2024-07-15T08:30:00Z", false, "2024-07-15T08:30:00Z"},
        {"2024-07-15 08:30", false, "2024-07-15T08:30:00"},
        {"2024-07-15T08:30:05.25+09:00", false, "2024-07-15T08:30:05.25+09:00"},
        {"2024-13-01", false, std::nullopt},
        {"2024-04-31", false, std::nullopt},
        {"2024-07-15T24:00", false, std::nullopt},
        {"15/07/2024", false, std::nullopt},
        {"2024-07-15T08:30+9", false, std::nullopt},
        {"soon", false, std::nullopt},
        // What XML Schema refuses: the year 0000, zones beyond 14 hours.
        {"0000", false, std::nullopt},
        {"0000-01-01", false, std::nullopt},
        {"00000101", true, std::nullopt},
        {"2024-07-15T08:30:00+14:30", false, std::nullopt},
        {"2024-07-15T08:30:00-14:59", false, std::nullopt},
        {"2024-07-15T08:30:00+14:00", false, "2024-07-15T08:30:00+14:00"},
        {"2024-07-15T08:30:00-13:59", false, "2024-07-15T08:30:00-13:59"},
    };
    for (const TimeCase& c : cases) {
        EXPECT_EQ(KmlTimeOfText(c.text, c.dbaseDate), c.time) << c.text;
    }
}

}  // namespace
