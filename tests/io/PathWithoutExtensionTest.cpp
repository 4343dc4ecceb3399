#include "io/PathHelpers.h"

#include <gtest/gtest.h>

#include <string>

using namespace io;

namespace {

TEST(PathWithoutExtension, DropsOnlyTheFinalComponentsExtension) {
    const std::string longDir(300, 'd');
    const struct {
        std::string path;
        std::string expected;
    } cases[] = {
        {"/data/roads.shp", "/data/roads"},
        {"b\\c.shp", "b\\c"},
        {"maps.v2\\roads", "maps"},
        {"roads.old.SHP", "roads.old"},
        {"/srv/maps.v2/roads", "/srv/maps.v2/roads"},
        {"C:roads.shp", "C:roads"},
        {"", ""},
        // Longer than any fixed path buffer of the platform.
        {"/" + longDir + "/" + longDir + ".shp", "/" + longDir + "/" + longDir},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetPathWithoutExtension(c.path), c.expected) << c.path;
    }
}

}  // namespace
