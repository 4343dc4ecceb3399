// The full document (--full: native geometry, names, a 6-field table, longitude/latitude with
// the longitudes wrapped, every coordinate in its shortest text) of the 20-million-vertex
// polyline file against the engine's default document of the same file, and ogr2ogr's KML
// driver on it when ogr2ogr is on PATH, and the full document coloured by a text field
// (--color-by CLASS: a shared style and a legend folder per class), each of these two as a .kml
// and as a .kmz. The full document should stay within twice the default one, the coloured one
// within 1.2 times the full one of the same output; the ratios of the medians are printed at
// the end.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "bench/BenchSupport.h"
#include "bench/BigShapefile.h"
#include "cartography/Cartography.h"
#include "cartography/GroupedOutput.h"
#include "crs/CrsTransformFactory.h"
#include "engine/Engine.h"
#include "fullkml/FullKmlFormat.h"
#include "kmz/KmzOutput.h"

namespace {

namespace fs = std::filesystem;

void Convert(benchmark::State& state, engine::IDocumentFormat* format,
             engine::IVertexTransformFactory* transform = nullptr,
             engine::EnginePlugins plugins = {}, const char* extension = ".kml") {
    const std::string& shp = bench::SixFieldShapefile();
    const std::string kml = fs::path(shp).replace_extension(extension).string();
    plugins.format = format;
    plugins.transform = transform;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(kml);
        state.ResumeTiming();
        const engine::EngineReport report = engine::ConvertWithEngine(shp, kml, {}, plugins);
        if (report.outcome != engine::EngineOutcome::Completed) {
            throw std::runtime_error("conversion did not complete");
        }
    }
    state.counters["kml_bytes"] = static_cast<double>(fs::file_size(kml));
    state.counters["vertices_per_s"] = benchmark::Counter(
        static_cast<double>(bench::kBigVertices), benchmark::Counter::kIsIterationInvariantRate);
    fs::remove(kml);
}

void BM_EngineDefaultDocument(benchmark::State& state) {
    Convert(state, nullptr);
}

// --full, into a .kml or (archive) a .kmz.
void FullDocument(benchmark::State& state, bool archive) {
    fullkml::FullKmlSettings settings;
    settings.attributes = true;
    settings.nameFromNameField = true;
    settings.target.archive = archive;
    fullkml::CFullKmlFormat format(settings);
    // The file has no .prj and its bounds fit longitude/latitude: taken as WGS 84, so the
    // transform only wraps longitudes and checks latitudes, as --full does.
    crs::CCrsTransformFactory crs(crs::CrsMode::ToWgs84);
    kmz::KmzPlugins kmz;
    engine::EnginePlugins plugins;
    if (archive) {
        kmz.ApplyTo(plugins);
    }
    Convert(state, &format, &crs, plugins, archive ? kmz::kKmzExtension : ".kml");
}

// What sendaro-convert --full --color-by CLASS runs into a .kml or (archive) a .kmz: the
// styling, and the output that gathers each class's placemarks into its folder.
void FullColorByText(benchmark::State& state, bool archive) {
    fullkml::FullKmlSettings settings;
    settings.attributes = true;
    settings.nameFromNameField = true;
    settings.target.archive = archive;
    cartography::CartographySettings map;
    map.colorBy = "CLASS";
    auto cartography = std::make_shared<cartography::CCartography>(map);
    settings.styling = cartography;
    fullkml::CFullKmlFormat format(settings);
    crs::CCrsTransformFactory crs(crs::CrsMode::ToWgs84);
    kmz::KmzPlugins kmz;
    cartography::CGroupedEncoderFactory encoder(archive ? &kmz.encoder : nullptr);
    cartography::CGroupedFileSinkFactory file(*cartography);
    cartography::CGroupedSinkFactory overArchive(kmz.sink, *cartography, encoder);
    engine::EnginePlugins plugins;
    plugins.encoder = &encoder;
    plugins.sink = archive ? static_cast<engine::IOutputSinkFactory*>(&overArchive) : &file;
    Convert(state, &format, &crs, plugins, archive ? kmz::kKmzExtension : ".kml");
}

void BM_EngineFullDocument(benchmark::State& state) {
    FullDocument(state, false);
}

void BM_EngineFullColorByText(benchmark::State& state) {
    FullColorByText(state, false);
}

void BM_EngineFullDocumentKmz(benchmark::State& state) {
    FullDocument(state, true);
}

void BM_EngineFullColorByTextKmz(benchmark::State& state) {
    FullColorByText(state, true);
}

void BM_Ogr2ogrKml(benchmark::State& state) {
    const std::string& shp = bench::SixFieldShapefile();
    const std::string kml = fs::path(shp).replace_extension(".ogr.kml").string();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(kml);
        state.ResumeTiming();
        if (bench::RunQuietly({"ogr2ogr", "-f", "KML", kml, shp}) != 0) {
            throw std::runtime_error("ogr2ogr failed");
        }
    }
    state.counters["kml_bytes"] = static_cast<double>(fs::file_size(kml));
    fs::remove(kml);
}

BENCHMARK(BM_EngineDefaultDocument)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_EngineFullDocument)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_EngineFullColorByText)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_EngineFullDocumentKmz)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_EngineFullColorByTextKmz)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    if (bench::OnPath("ogr2ogr")) {
        benchmark::RegisterBenchmark("BM_Ogr2ogrKml", BM_Ogr2ogrKml)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    benchmark::Initialize(&argc, argv);
    bench::MedianRecorder reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto full = reporter.medians.find("BM_EngineFullDocument");
    const auto plain = reporter.medians.find("BM_EngineDefaultDocument");
    if (full != reporter.medians.end() && plain != reporter.medians.end() && plain->second > 0) {
        std::printf("Time ratio full / default document (medians): %.2f (at most 2)\n",
                    full->second / plain->second);
    }
    for (const char* output : {"", "Kmz"}) {
        const auto whole = reporter.medians.find(std::string("BM_EngineFullDocument") + output);
        const auto colored =
            reporter.medians.find(std::string("BM_EngineFullColorByText") + output);
        if (colored != reporter.medians.end() && whole != reporter.medians.end() &&
            whole->second > 0) {
            std::printf(
                "Time ratio --color-by / full document to %s (medians): %.2f (at most 1.2)\n",
                *output == '\0' ? ".kml" : ".kmz", colored->second / whole->second);
        }
    }
    return 0;
}
