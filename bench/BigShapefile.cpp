#include "bench/BigShapefile.h"

#include <shapefil.h>
#include <sys/resource.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

namespace bench {

namespace {

void WriteBigFile(const std::string& base, int records) {
    // No dot: shapelib would take ".partial" for the extension and write the final names.
    const std::string tmp = base + "-partial";
    SHPHandle shp = SHPCreate(tmp.c_str(), SHPT_ARC);
    DBFHandle dbf = DBFCreate(tmp.c_str());
    if (shp == nullptr || dbf == nullptr) {
        throw std::runtime_error("cannot write " + tmp);
    }
    DBFAddField(dbf, "ID", FTInteger, 10, 0);
    const int vertices = kBigPartsPerRecord * kBigVerticesPerPart;
    std::vector<double> xs(vertices);
    std::vector<double> ys(vertices);
    std::vector<int> starts(kBigPartsPerRecord);
    for (int p = 0; p < kBigPartsPerRecord; ++p) {
        starts[p] = p * kBigVerticesPerPart;
    }
    for (int r = 0; r < records; ++r) {
        for (int v = 0; v < vertices; ++v) {
            // Varied digits, so that formatting is not trivially short.
            xs[v] = 126.0 + (r % 1000) * 0.001237 + v * 0.000173;
            ys[v] = 37.0 - (r / 1000) * 0.000911 + v * 0.000319;
        }
        SHPObject* obj = SHPCreateObject(SHPT_ARC, -1, kBigPartsPerRecord, starts.data(), nullptr,
                                         vertices, xs.data(), ys.data(), nullptr, nullptr);
        SHPWriteObject(shp, -1, obj);
        SHPDestroyObject(obj);
        DBFWriteIntegerAttribute(dbf, r, 0, r);
    }
    SHPClose(shp);
    DBFClose(dbf);
    for (const char* ext : {".shp", ".shx", ".dbf"}) {
        std::filesystem::rename(tmp + ext, base + ext);
    }
}

}  // namespace

std::string PolylineShapefile(int records) {
    std::filesystem::create_directories(SENDARO_BENCH_DATA_DIR);
    const std::int64_t vertices = std::int64_t{records} * kBigPartsPerRecord * kBigVerticesPerPart;
    // The 20-million-vertex file keeps the name it always had.
    const std::string name = vertices % 1000000 == 0 ? std::to_string(vertices / 1000000) + "m"
                                                     : std::to_string(vertices);
    const std::string base = std::string(SENDARO_BENCH_DATA_DIR) + "/polyline" + name;
    if (!std::filesystem::exists(base + ".shp") || !std::filesystem::exists(base + ".dbf")) {
        WriteBigFile(base, records);
    }
    return base + ".shp";
}

const std::string& BigPolylineShapefile() {
    static const std::string path = PolylineShapefile(kBigRecords);
    return path;
}

std::int64_t PeakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return std::int64_t{usage.ru_maxrss} * 1024;
}

}  // namespace bench
