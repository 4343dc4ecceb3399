#include "kmz/ZipTime.h"

namespace kmz {

namespace {

constexpr ZipDate kEarliest{1980, 1, 1, 0, 0, 0};
constexpr ZipDate kLatest{2107, 12, 31, 23, 59, 58};

}  // namespace

ZipDate ZipDateOf(std::time_t modified) {
    std::tm utc{};
    if (gmtime_r(&modified, &utc) == nullptr) {
        // Only a year past int's range fails; its sign tells which end it is beyond.
        return modified < 0 ? kEarliest : kLatest;
    }
    const long long year = utc.tm_year + 1900LL;
    if (year < kEarliest.year) {
        return kEarliest;
    }
    if (year > kLatest.year) {
        return kLatest;
    }
    return {static_cast<int>(year), utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min,
            utc.tm_sec / 2 * 2};
}

}  // namespace kmz
