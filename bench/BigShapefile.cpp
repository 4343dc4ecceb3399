#include "bench/BigShapefile.h"

#include <shapefil.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace bench {

namespace {

// Vertex v of record r lies at origin + r's offset + v's step, in the file's units.
struct Layout {
    double x0, xPerRecord, xPerVertex;
    double y0, yPerRecordRow, yPerVertex;
};

constexpr Layout kLonLatLayout{126.0, 0.001237, 0.000173, 37.0, -0.000911, 0.000319};
constexpr Layout kKoreaLayout{150000.0, 123.7, 17.3, 450000.0, -91.1, 31.9};

constexpr const char* kKoreaPrjText =
    "PROJCS[\"Korea_2000_Korea_Central_Belt_2010\",GEOGCS[\"GCS_Korea_2000\","
    "DATUM[\"D_Korea_2000\",SPHEROID[\"GRS_1980\",6378137.0,298.257222101]],"
    "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
    "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",200000.0],"
    "PARAMETER[\"False_Northing\",600000.0],PARAMETER[\"Central_Meridian\",127.0],"
    "PARAMETER[\"Scale_Factor\",1.0],PARAMETER[\"Latitude_Of_Origin\",38.0],"
    "UNIT[\"Meter\",1.0]]";

void WriteBigFile(const std::string& base, int records, const Layout& layout) {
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
            xs[v] = layout.x0 + (r % 1000) * layout.xPerRecord + v * layout.xPerVertex;
            ys[v] = layout.y0 + (r / 1000) * layout.yPerRecordRow + v * layout.yPerVertex;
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

std::string BigShapefile(const std::string& name, int records, const Layout& layout) {
    std::filesystem::create_directories(SENDARO_BENCH_DATA_DIR);
    const std::string base = std::string(SENDARO_BENCH_DATA_DIR) + "/" + name;
    if (!std::filesystem::exists(base + ".shp") || !std::filesystem::exists(base + ".dbf")) {
        WriteBigFile(base, records, layout);
    }
    return base + ".shp";
}

}  // namespace

std::string PolylineShapefile(int records) {
    const std::int64_t vertices = std::int64_t{records} * kBigPartsPerRecord * kBigVerticesPerPart;
    // The 20-million-vertex file keeps the name it always had.
    const std::string name = vertices % 1000000 == 0 ? std::to_string(vertices / 1000000) + "m"
                                                     : std::to_string(vertices);
    return BigShapefile("polyline" + name, records, kLonLatLayout);
}

std::string DataFolder() {
    std::filesystem::create_directories(SENDARO_BENCH_DATA_DIR);
    return SENDARO_BENCH_DATA_DIR;
}

const std::string& BigPolylineShapefile() {
    static const std::string path = PolylineShapefile(kBigRecords);
    return path;
}

const std::string& BigKoreaShapefile() {
    static const std::string path = [] {
        std::string shp = BigShapefile("polyline20m-korea2000", kBigRecords, kKoreaLayout);
        std::ofstream(std::filesystem::path(shp).replace_extension(".prj")) << kKoreaPrjText;
        return shp;
    }();
    return path;
}

const char* KoreaPrj() {
    return kKoreaPrjText;
}

std::int64_t PeakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return std::int64_t{usage.ru_maxrss} * 1024;
}

const std::string& SixFieldShapefile() {
    namespace fs = std::filesystem;
    static const std::string path = [] {
        const fs::path big = BigPolylineShapefile();
        const fs::path base = big.parent_path() / "polyline20m-table";
        for (const char* ext : {".shp", ".shx"}) {
            fs::path link = base;
            link += ext;
            if (!fs::exists(link)) {
                fs::create_hard_link(fs::path(big).replace_extension(ext), link);
            }
        }
        fs::path dbf = base;
        dbf += ".dbf";
        if (!fs::exists(dbf)) {
            const std::string partial = base.string() + "-partial";
            DBFHandle hDBF = DBFCreate(partial.c_str());
            DBFAddField(hDBF, "NAME", FTString, 24, 0);
            DBFAddField(hDBF, "ID", FTInteger, 9, 0);
            DBFAddField(hDBF, "LENGTH", FTDouble, 12, 3);
            DBFAddField(hDBF, "CLASS", FTString, 8, 0);
            DBFAddNativeFieldType(hDBF, "OPEN", 'L', 1, 0);
            DBFAddNativeFieldType(hDBF, "SINCE", 'D', 8, 0);
            for (int r = 0; r < kBigRecords; ++r) {
                DBFWriteStringAttribute(hDBF, r, 0, ("Road no. " + std::to_string(r)).c_str());
                DBFWriteIntegerAttribute(hDBF, r, 1, r);
                DBFWriteDoubleAttribute(hDBF, r, 2, r * 0.125);
                DBFWriteStringAttribute(hDBF, r, 3, r % 3 == 0 ? "major" : "minor");
                DBFWriteLogicalAttribute(hDBF, r, 4, r % 2 == 0 ? 'T' : 'F');
                DBFWriteStringAttribute(hDBF, r, 5, "20240131");
            }
            DBFClose(hDBF);
            fs::rename(partial + ".dbf", dbf);
        }
        fs::path shp = base;
        shp += ".shp";
        return shp.string();
    }();
    return path;
}

}  // namespace bench
