#include "kmz/KmzOutput.h"

#include <gtest/gtest.h>

using namespace kmz;

namespace {

TEST(KmzOutput, KmzPathsAreThoseEndingInKmzInAnyCase) {
    const std::pair<const char*, bool> cases[] = {
        {"out.kmz", true},  {"out.KMZ", true},      {"dir/out.Kmz", true},  {"/a.b/c.kmz", true},
        {"out.kml", false}, {"out.kmz.kml", false}, {"out.kmzz", false},    {"outkmz", false},
        {".kmz", false},    {"dir/.kmz", false},    {"dir.kmz/out", false}, {"", false},
    };
    for (const auto& [path, kmz] : cases) {
        EXPECT_EQ(IsKmzPath(path), kmz) << path;
    }
}

}  // namespace
