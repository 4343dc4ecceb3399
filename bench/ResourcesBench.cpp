// Memory and time of sendaro-convert on inputs whose cost is not their size alone: a table whose
// header claims far more rows than it holds, a table of wide rows, a few very large polygons,
// one polygon of very many rings, and a thousand small inputs that share one .prj. Each case
// runs the built program as a child and prints its wall time and peak memory against the goal.
// Run it under `taskset -c 0,1` for the figures on two CPUs.

#include <shapefil.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/BenchSupport.h"
#include "bench/BigShapefile.h"

namespace {

namespace fs = std::filesystem;

fs::path DataDir() {
    const fs::path dir = fs::path(bench::BigPolylineShapefile()).parent_path() / "resources";
    fs::create_directories(dir);
    return dir;
}

// Writes base.shp/.shx with write(shp) unless base.shp is there already.
void WriteShapes(const fs::path& base, int type, const std::function<void(SHPHandle)>& write) {
    if (fs::exists(base.string() + ".shp")) {
        return;
    }
    const std::string tmp = base.string() + "-partial";
    SHPHandle shp = SHPCreate(tmp.c_str(), type);
    if (shp == nullptr) {
        throw std::runtime_error("cannot write " + tmp);
    }
    write(shp);
    SHPClose(shp);
    for (const char* ext : {".shx", ".shp"}) {
        fs::rename(tmp + ext, base.string() + ext);
    }
}

void WritePoints(SHPHandle shp, int count) {
    for (int i = 0; i < count; ++i) {
        const double x = 126.0 + (i % 1000) * 0.001;
        const double y = 37.0 + (i / 1000) * 0.001;
        SHPObject* object = SHPCreateSimpleObject(SHPT_POINT, 1, &x, &y, nullptr);
        SHPWriteObject(shp, -1, object);
        SHPDestroyObject(object);
    }
}

void PutLittleEndian32(std::fstream& file, std::streamoff at, std::uint32_t value) {
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
        static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    file.seekp(at);
    file.write(reinterpret_cast<const char*>(bytes), 4);
}

// A table of fields character fields of width bytes, rows rows of text, whose header then
// claims claimedRows.
void WriteTable(const fs::path& base, int fields, int width, std::uint32_t rows,
                std::uint32_t claimedRows) {
    const std::string dbfPath = base.string() + ".dbf";
    if (fs::exists(dbfPath)) {
        return;
    }
    const std::string tmp = base.string() + "-table";
    DBFHandle dbf = DBFCreate(tmp.c_str());
    for (int f = 0; f < fields; ++f) {
        char name[12];
        std::snprintf(name, sizeof name, "F%d", f);
        DBFAddField(dbf, name, FTString, width, 0);
    }
    DBFClose(dbf);
    {
        std::fstream file(tmp + ".dbf", std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(0, std::ios::end);
        const auto rowBytes = static_cast<std::size_t>(1 + fields * width);
        std::string row(rowBytes, ' ');
        for (std::uint32_t r = 0; r < rows; ++r) {
            for (int f = 0; f < fields; ++f) {
                char* field = row.data() + 1 + static_cast<std::size_t>(f) * width;
                std::memset(field, 'x', static_cast<std::size_t>(width));
                char value[32];
                const int length = std::snprintf(value, sizeof value, "value %u/%d", r, f);
                std::memcpy(field, value, static_cast<std::size_t>(length));
            }
            file.write(row.data(), static_cast<std::streamsize>(row.size()));
        }
        PutLittleEndian32(file, 4, claimedRows);
    }
    fs::rename(tmp + ".dbf", dbfPath);
}

// A closed ring of count vertices around (cx, cy), clockwise (an outer ring) or not (a hole).
void AppendRing(double cx, double cy, double radius, int count, bool clockwise,
                std::vector<double>& x, std::vector<double>& y) {
    for (int i = 0; i < count; ++i) {
        const double angle = (clockwise ? -2.0 : 2.0) * M_PI * (i % (count - 1)) / (count - 1);
        x.push_back(cx + radius * std::cos(angle));
        y.push_back(cy + radius * std::sin(angle));
    }
}

void WritePolygon(SHPHandle shp, const std::vector<int>& starts, const std::vector<double>& x,
                  const std::vector<double>& y) {
    SHPObject* object =
        SHPCreateObject(SHPT_POLYGON, -1, static_cast<int>(starts.size()), starts.data(), nullptr,
                        static_cast<int>(x.size()), x.data(), y.data(), nullptr, nullptr);
    SHPWriteObject(shp, -1, object);
    SHPDestroyObject(object);
}

std::string ClaimedRowsInput() {
    const fs::path base = DataDir() / "claimed-rows";
    WriteShapes(base, SHPT_POINT, [](SHPHandle shp) { WritePoints(shp, 200000); });
    WriteTable(base, 255, 255, 0, 0x7fffffff);
    return base.string() + ".shp";
}

std::string WideTableInput() {
    const fs::path base = DataDir() / "wide-table";
    WriteShapes(base, SHPT_POINT, [](SHPHandle shp) { WritePoints(shp, 50000); });
    WriteTable(base, 40, 254, 50000, 50000);
    return base.string() + ".shp";
}

// polygons polygons of one ring of vertices vertices.
std::string LargePolygonsInput(const char* name, int polygons, int vertices) {
    const fs::path base = DataDir() / name;
    WriteShapes(base, SHPT_POLYGON, [&](SHPHandle shp) {
        for (int p = 0; p < polygons; ++p) {
            std::vector<double> x;
            std::vector<double> y;
            AppendRing(127.0 + p * 0.1, 37.0, 0.04, vertices, true, x, y);
            WritePolygon(shp, {0}, x, y);
        }
    });
    return base.string() + ".shp";
}

std::string LargePolygonsInput() {
    return LargePolygonsInput("large-polygons", 8, 1000000);
}

std::string LargerPolygonsInput() {
    return LargePolygonsInput("larger-polygons", 16, 2000000);
}

// 200,000 outer squares on a grid and 200,000 holes in the gaps between them.
std::string ManyRingsInput() {
    const fs::path base = DataDir() / "many-rings";
    WriteShapes(base, SHPT_POLYGON, [](SHPHandle shp) {
        std::vector<double> x;
        std::vector<double> y;
        std::vector<int> starts;
        constexpr int kSide = 400;
        constexpr int kRows = 500;
        for (int holes = 0; holes < 2; ++holes) {
            for (int r = 0; r < kRows; ++r) {
                for (int c = 0; c < kSide; ++c) {
                    starts.push_back(static_cast<int>(x.size()));
                    const double cx = 126.0 + c * 0.01 + (holes != 0 ? 0.005 : 0.0);
                    const double cy = 33.0 + r * 0.01 + (holes != 0 ? 0.005 : 0.0);
                    AppendRing(cx, cy, 0.002, 5, holes == 0, x, y);
                }
            }
        }
        WritePolygon(shp, starts, x, y);
    });
    return base.string() + ".shp";
}

// A thousand inputs of a few lines each, all with the same projected .prj.
std::vector<std::string> SharedPrjInputs() {
    const fs::path dir = DataDir() / "shared-prj";
    fs::create_directories(dir);
    std::vector<std::string> inputs;
    for (int i = 0; i < 1000; ++i) {
        const fs::path base = dir / ("part" + std::to_string(i));
        WriteShapes(base, SHPT_ARC, [i](SHPHandle shp) {
            for (int r = 0; r < 10; ++r) {
                const double x[2] = {200000.0 + 100 * i, 200100.0 + 100 * i};
                const double y[2] = {550000.0 + 100 * r, 550050.0 + 100 * r};
                SHPObject* object = SHPCreateSimpleObject(SHPT_ARC, 2, x, y, nullptr);
                SHPWriteObject(shp, -1, object);
                SHPDestroyObject(object);
            }
        });
        std::ofstream(base.string() + ".prj") << bench::KoreaPrj();
        inputs.push_back(base.string() + ".shp");
    }
    return inputs;
}

double MiB(std::int64_t bytes) {
    return static_cast<double>(bytes) / (1 << 20);
}

void Report(const char* name, const std::vector<std::string>& args, const char* goal) {
    const bench::MeasuredRun run = bench::RunMeasured(args);
    std::printf("%-44s %8.2f s %9.1f MiB  (goal %s)%s\n", name, run.seconds, MiB(run.peakBytes),
                goal, run.status == 0 ? "" : "  FAILED");
    std::fflush(stdout);
}

std::string OutputDir(const char* name) {
    const fs::path dir = DataDir() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

// Writes the inputs that are missing in a child: a child's peak memory counts what it shared
// with this process when it started, so this one must stay small.
void WriteInputs() {
    const pid_t child = fork();
    if (child == 0) {
        ClaimedRowsInput();
        WideTableInput();
        LargePolygonsInput();
        LargerPolygonsInput();
        ManyRingsInput();
        SharedPrjInputs();
        _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        throw std::runtime_error("the inputs could not be written");
    }
}

}  // namespace

int main() {
    WriteInputs();
    const std::string convert = bench::BuiltConverter();
    const std::string claimed = ClaimedRowsInput();
    const std::string wide = WideTableInput();
    const std::string large = LargePolygonsInput();
    const std::string larger = LargerPolygonsInput();
    const std::string rings = ManyRingsInput();
    const std::vector<std::string> shared = SharedPrjInputs();
    const std::string out = OutputDir("out");
    const std::string kml = out + "/out.kml";
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    sched_getaffinity(0, sizeof cpus, &cpus);
    std::printf("CPUs this process may run on: %d\n", CPU_COUNT(&cpus));

    const std::vector<std::string> native = {convert, "--geometry", "native", "--attributes"};
    auto with = [](std::vector<std::string> args, std::vector<std::string> more) {
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    Report("200,000 points, header claims 2^31-1 rows", with(native, {claimed, kml}), "< 150 MiB");
    Report("  the same at -j 1", with(native, {"-j", "1", claimed, kml}), "< 150 MiB");
    Report("50,000 points, 500 MB table of 40 fields", with(native, {wide, kml}), "< 150 MiB");
    Report("8 polygons of 1,000,000 vertices", {convert, "--geometry", "native", large, kml},
           "< 150 MiB");
    Report("16 polygons of 2,000,000 vertices", {convert, "--geometry", "native", larger, kml},
           "none: each polygon whole, one at a time");
    Report("1 polygon of 400,000 rings", {convert, "--geometry", "native", rings, kml}, "< 3 s");
    Report("1,000 inputs sharing one .prj, --to-wgs84",
           with({convert, "--geometry", "lines", "--to-wgs84", "-o", OutputDir("shared-wgs84")},
                shared),
           "< 3 s");
    Report("1,000 inputs sharing one .prj, as stored",
           with({convert, "--geometry", "lines", "-o", OutputDir("shared-stored")}, shared),
           "< 3 s");
    fs::remove_all(DataDir() / "out");
    fs::remove_all(DataDir() / "shared-wgs84");
    fs::remove_all(DataDir() / "shared-stored");
    return 0;
}
