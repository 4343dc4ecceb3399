// A zipped input against its extracted files: sendaro-convert --full on the 20-million-vertex
// polyline file deflated in a zip should take at most 1.3 times converting the extracted files
// plus inflating them, in the memory of the plain conversion; and a member that inflates a
// thousandfold (a table of blank text) stays within 150 MiB. Each run is the built program as
// a child, the median of five taken in turn; the inflation is minizip reading every member in
// this process.
// Run it under `taskset -c 0,1` for the figures on two CPUs.

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <sched.h>
#include <shapefil.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/BigShapefile.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 5;
constexpr std::size_t kBlock = 1 << 20;

fs::path DataDir() {
    const fs::path dir = fs::path(bench::BigPolylineShapefile()).parent_path() / "zip";
    fs::create_directories(dir);
    return dir;
}

// base.shp, .shx and .dbf deflated at zlib's default level as roads/<name>.* in archive.
void WriteArchive(const fs::path& archive, const std::string& base, const std::string& name) {
    if (fs::exists(archive)) {
        return;
    }
    const std::string partial = archive.string() + "-partial";
    zipFile zip = zipOpen64(partial.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr) {
        throw std::runtime_error("cannot write " + partial);
    }
    std::vector<char> block(kBlock);
    for (const char* ext : {".shp", ".shx", ".dbf"}) {
        const std::string member = "roads/" + name + ext;
        zip_fileinfo info{};
        zipOpenNewFileInZip64(zip, member.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                              Z_DEFLATED, Z_DEFAULT_COMPRESSION, 1);
        std::ifstream in(base + ext, std::ios::binary);
        while (in.read(block.data(), kBlock) || in.gcount() > 0) {
            zipWriteInFileInZip(zip, block.data(), static_cast<unsigned>(in.gcount()));
        }
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    fs::rename(partial, archive);
}

// The files of base linked into folder as name.*, for the extracted conversion.
std::string Extracted(const std::string& base, const fs::path& folder, const std::string& name) {
    fs::create_directories(folder);
    for (const char* ext : {".shp", ".shx", ".dbf"}) {
        const fs::path link = folder / (name + ext);
        if (!fs::exists(link)) {
            fs::create_hard_link(base + ext, link);
        }
    }
    return (folder / (name + ".shp")).string();
}

// Every member of archive inflated and dropped.
void InflateAll(const std::string& archive) {
    unzFile zip = unzOpen64(archive.c_str());
    std::vector<char> block(kBlock);
    for (int result = unzGoToFirstFile(zip); result == UNZ_OK; result = unzGoToNextFile(zip)) {
        unzOpenCurrentFile(zip);
        while (unzReadCurrentFile(zip, block.data(), kBlock) > 0) {
        }
        unzCloseCurrentFile(zip);
    }
    unzClose(zip);
}

// 100,000 points with a table of five blank 254-character fields: 127 MB that deflate about a
// thousandfold.
std::string BlankTableBase() {
    const std::string base = (DataDir() / "blank").string();
    if (fs::exists(base + ".dbf")) {
        return base;
    }
    const std::string partial = base + "-partial";
    SHPHandle shp = SHPCreate(partial.c_str(), SHPT_POINT);
    DBFHandle dbf = DBFCreate(partial.c_str());
    for (int f = 0; f < 5; ++f) {
        DBFAddField(dbf, ("TEXT" + std::to_string(f)).c_str(), FTString, 254, 0);
    }
    for (int i = 0; i < 100000; ++i) {
        const double x = 126.0 + (i % 1000) * 0.001;
        const double y = 37.0 + (i / 1000) * 0.001;
        SHPObject* point = SHPCreateSimpleObject(SHPT_POINT, 1, &x, &y, nullptr);
        SHPWriteObject(shp, -1, point);
        SHPDestroyObject(point);
        DBFWriteStringAttribute(dbf, i, 0, " ");
    }
    SHPClose(shp);
    DBFClose(dbf);
    for (const char* ext : {".shp", ".shx", ".dbf"}) {
        fs::rename(partial + ext, base + ext);
    }
    return base;
}

// The packed size of the member name of archive.
double PackedMB(const std::string& archive, const std::string& name) {
    unzFile zip = unzOpen64(archive.c_str());
    unz_file_info64 info{};
    const bool found =
        unzLocateFile(zip, name.c_str(), 1) == UNZ_OK &&
        unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK;
    unzClose(zip);
    return found ? static_cast<double>(info.compressed_size) / 1e6 : 0;
}

// The runs of one measure: their median time and their highest peak of memory.
struct Samples {
    std::vector<double> seconds;
    double peakMiB = 0;

    void Add(double time, std::int64_t peakBytes = 0) {
        seconds.push_back(time);
        peakMiB = std::max(peakMiB, static_cast<double>(peakBytes) / (1024.0 * 1024.0));
    }
    void Add(const bench::MeasuredRun& run) {
        if (run.status != 0) {
            throw std::runtime_error("a conversion failed");
        }
        Add(run.seconds, run.peakBytes);
    }
    double Median() {
        std::sort(seconds.begin(), seconds.end());
        return seconds[seconds.size() / 2];
    }
};

}  // namespace

int main() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    sched_getaffinity(0, sizeof cpus, &cpus);
    std::printf("CPUs this process may run on: %d\n", CPU_COUNT(&cpus));
    const std::string big = fs::path(bench::BigPolylineShapefile()).replace_extension().string();
    const fs::path archive = DataDir() / "roads.zip";
    WriteArchive(archive, big, "roads");
    const std::string plain = Extracted(big, DataDir() / "extracted", "roads");
    const std::string kml = (DataDir() / "out.kml").string();
    const std::string convert = bench::BuiltConverter();

    // The measures in turn, round after round, so that a busy spell of a shared machine falls
    // on all of them alike.
    Samples inflation;
    Samples extracted;
    Samples zipped;
    for (int round = 0; round < kRuns; ++round) {
        inflation.Add(bench::SecondsOf([&archive] { InflateAll(archive.string()); }));
        extracted.Add(bench::RunMeasured({convert, "--full", plain, kml}));
        zipped.Add(bench::RunMeasured({convert, "--full", archive.string(), kml}));
    }
    const double inflating = inflation.Median();
    const double plainSeconds = extracted.Median();
    const double zipSeconds = zipped.Median();
    std::printf("inflating the members (minizip)        %8.2f s\n", inflating);
    std::printf("--full, the extracted files             %8.2f s %9.1f MiB\n", plainSeconds,
                extracted.peakMiB);
    std::printf("--full, the zip                         %8.2f s %9.1f MiB\n", zipSeconds,
                zipped.peakMiB);
    std::printf(
        "zip / (extracted + inflating) = %.2f  (goal <= 1.3); memory %.1f MiB against "
        "%.1f MiB\n",
        zipSeconds / (plainSeconds + inflating), zipped.peakMiB, extracted.peakMiB);

    const fs::path blank = DataDir() / "blank.zip";
    WriteArchive(blank, BlankTableBase(), "blank");
    Samples bomb;
    for (int round = 0; round < kRuns; ++round) {
        bomb.Add(bench::RunMeasured({convert, "--full", blank.string(), kml}));
    }
    std::printf(
        "--full, a .dbf member of %.0f MB deflated to %.2f MB   %8.2f s %9.1f MiB  "
        "(goal < 150 MiB)\n",
        static_cast<double>(fs::file_size(BlankTableBase() + ".dbf")) / 1e6,
        PackedMB(blank.string(), "roads/blank.dbf"), bomb.Median(), bomb.peakMiB);
    fs::remove(kml);
    return 0;
}
