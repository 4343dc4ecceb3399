// Writes the bundled sample shapefiles of central Seoul with shapelib's own writer:
// seoul-bridges (lines: Han river bridges) and seoul-palaces (polygons: palace grounds),
// each with its .shx, a .dbf of names and a .prj that names WGS 84 longitude/latitude, the
// system of its coordinates.
//
// usage: sendaro-make-sample OUTPUT_DIR

#include <shapefil.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Vertex {
    double lon;
    double lat;
};

using Ring = std::vector<Vertex>;

struct Feature {
    const char* name;
    int year;  // year of completion
    std::vector<Ring> parts;
};

// Bridges run from the north bank to the south bank. Hangang Bridge has two spans that meet
// on Nodeulseom, so it is one record of two parts.
const std::vector<Feature> kBridges = {
    {"Hangang Bridge",
     1917,
     {{{126.9612, 37.5224}, {126.9589, 37.5180}}, {{126.9582, 37.5167}, {126.9553, 37.5128}}}},
    {"Mapo Bridge", 1970, {{{126.9408, 37.5385}, {126.9372, 37.5330}, {126.9339, 37.5271}}}},
    {"Dongjak Bridge", 1978, {{{126.9822, 37.5228}, {126.9801, 37.5160}, {126.9791, 37.5093}}}},
    {"Banpo Bridge", 1982, {{{126.9962, 37.5198}, {126.9960, 37.5150}, {126.9958, 37.5112}}}},
};

// Outer rings run clockwise, inner rings counter-clockwise, as shapefiles store them. The
// Gyeongbokgung block has the Gyeonghoeru pond as a hole.
const std::vector<Feature> kPalaces = {
    {"Gyeongbokgung",
     1395,
     {{{126.9745, 37.5762},
       {126.9745, 37.5832},
       {126.9795, 37.5832},
       {126.9795, 37.5762},
       {126.9745, 37.5762}},
      {{126.9752, 37.5793},
       {126.9763, 37.5793},
       {126.9763, 37.5802},
       {126.9752, 37.5802},
       {126.9752, 37.5793}}}},
    {"Changdeokgung",
     1405,
     {{{126.9885, 37.5775},
       {126.9888, 37.5830},
       {126.9945, 37.5826},
       {126.9941, 37.5776},
       {126.9885, 37.5775}}}},
    {"Deoksugung",
     1593,
     {{{126.9735, 37.5648},
       {126.9737, 37.5669},
       {126.9766, 37.5667},
       {126.9764, 37.5647},
       {126.9735, 37.5648}}}},
};

SHPObject* MakeObject(int shapeType, const Feature& feature) {
    std::vector<int> starts;
    std::vector<int> types;
    std::vector<double> xs;
    std::vector<double> ys;
    for (std::size_t p = 0; p < feature.parts.size(); ++p) {
        starts.push_back(static_cast<int>(xs.size()));
        types.push_back(shapeType == SHPT_POLYGON && p > 0 ? SHPP_INNERRING : SHPP_RING);
        for (const Vertex& v : feature.parts[p]) {
            xs.push_back(v.lon);
            ys.push_back(v.lat);
        }
    }
    return SHPCreateObject(shapeType, -1, static_cast<int>(starts.size()), starts.data(),
                           types.data(), static_cast<int>(xs.size()), xs.data(), ys.data(), nullptr,
                           nullptr);
}

// The system as ESRI software writes it in a .prj: one line, no line break at its end.
constexpr const char* kWgs84Prj =
    "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,"
    "298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";

bool WritePrj(const std::string& base) {
    std::FILE* prj = std::fopen((base + ".prj").c_str(), "wb");
    if (prj == nullptr) {
        std::fprintf(stderr, "cannot create %s.prj\n", base.c_str());
        return false;
    }
    const bool written = std::fputs(kWgs84Prj, prj) >= 0;
    return std::fclose(prj) == 0 && written;
}

bool WriteSample(const std::string& base, int shapeType, const std::vector<Feature>& features) {
    SHPHandle shp = SHPCreate(base.c_str(), shapeType);
    DBFHandle dbf = DBFCreate(base.c_str());
    if (shp == nullptr || dbf == nullptr) {
        std::fprintf(stderr, "cannot create %s\n", base.c_str());
        if (shp != nullptr) {
            SHPClose(shp);
        }
        if (dbf != nullptr) {
            DBFClose(dbf);
        }
        return false;
    }
    // A fixed date keeps the committed files reproducible byte for byte.
    DBFSetLastModifiedDate(dbf, 125, 1, 1);
    const int nameField = DBFAddField(dbf, "NAME", FTString, 40, 0);
    const int yearField = DBFAddField(dbf, "YEAR", FTInteger, 4, 0);
    bool ok = nameField >= 0 && yearField >= 0;
    for (const Feature& feature : features) {
        SHPObject* object = MakeObject(shapeType, feature);
        const int record = SHPWriteObject(shp, -1, object);
        SHPDestroyObject(object);
        ok = ok && record >= 0 && DBFWriteStringAttribute(dbf, record, nameField, feature.name) &&
             DBFWriteIntegerAttribute(dbf, record, yearField, feature.year);
    }
    SHPClose(shp);
    DBFClose(dbf);
    if (!ok) {
        std::fprintf(stderr, "cannot write %s\n", base.c_str());
    }
    return ok && WritePrj(base);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sendaro-make-sample OUTPUT_DIR\n");
        return 64;
    }
    const std::string dir = std::string(argv[1]) + "/";
    const bool bridges = WriteSample(dir + "seoul-bridges", SHPT_ARC, kBridges);
    const bool palaces = WriteSample(dir + "seoul-palaces", SHPT_POLYGON, kPalaces);
    return bridges && palaces ? 0 : 1;
}
