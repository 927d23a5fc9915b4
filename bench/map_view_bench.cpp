// The satellite map on the offscreen platform: first paint of a 2 km grid with its cached image,
// a zoom step at the largest zoom, and a drop inside a 1000 x 1000 node grid taken by the open
// survey. Goals: under 50 ms each; the map's memory under 4 x the decoded image (counter
// "rssPerImage"); a drop inside the grid repaints the cells it changed, not the grid (counter
// "cellWrites").
#include "map/MapDrop.h"
#include "map/MapSurvey.h"
#include "model/KelverGrid.h"
#include "session/SurveySession.h"
#include "view/SatelliteMapView.h"

#include "../tests/support/HeadlessSurface.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <unistd.h>

namespace {

class BenchSurvey : public MapSurvey {
public:
    bool hasGrid() const override { return true; }
    const KelverGrid& grid() const override { return model; }
    const SurveyGridValues& gridValues() const override { return values; }
    const Anomaly& target() const override { return box; }
    void applyDrop(const MapDropOutcome&) override {}
    void moveOrigin(const GeoCoords&) override {}
    void recordMove() override {}
    KelverGrid model;
    SurveyGridValues values;
    Anomaly box;
};

class OfflineFetcher : public MapFetcher {
public:
    void fetch(const QUrl&, std::function<void(FetchResult)> done) override { done({false, {}, QStringLiteral("offline")}); }
};

double residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    double size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE));
}

struct Scene {
    QTemporaryDir dir;
    BenchSurvey survey;

    Scene()
    {
        // 2 km by 1 km, 200 receivers.
        survey.model.createGrid({makeGeoCoords(45.0, 5.0), 0, 10, 10, 200, 100});
        for (int i = 0; i < 200; ++i)
            survey.model.addKelver(2 + (i % 50) * 4, 3 + (i / 50) * 20, {1});
        for (const auto& [level, request] : planMapImages(survey.model)) {
            QImage image(request.imageSide(), request.imageSide(), QImage::Format_RGB32);
            image.fill(QColor(40, 120, 60));
            image.save(dir.path() + QLatin1Char('/') + cacheFileName(request), "PNG");
        }
    }
    std::unique_ptr<SatelliteMapView> view()
    {
        MapServiceSettings service;
        service.host = QStringLiteral("127.0.0.1:1");
        service.key = QStringLiteral("K");
        auto map = std::make_unique<SatelliteMapView>(
            survey, std::make_unique<MapImageSource>(service, MapImageCache(dir.path()), std::make_unique<OfflineFetcher>()));
        map->resize(1535, 470);
        return map;
    }
};

Scene& scene()
{
    static Scene s;
    return s;
}

// Both benchmarks report the same counters (the CSV output wants one set): the decoded image's
// bytes, the memory the map took over them, and the scale it ended at.
void reportMap(benchmark::State& state, const SatelliteMapView& map, double grown)
{
    const double held = static_cast<double>(map.backgroundImage().sizeInBytes());
    state.counters["imageBytes"] = held;
    state.counters["rssPerImage"] = held > 0 ? grown / held : 0.0;
    state.counters["pixelsPerMetre"] = map.viewState().pixelsPerMetre;
}

void BM_FirstPaintWithCachedImage(benchmark::State& state)
{
    Scene& s = scene();
    QPixmap target(1535, 470);
    // The memory one map takes, measured once before the timed runs.
    const double before = residentBytes();
    auto first = s.view();
    first->rebuild();
    first->render(&target);
    reportMap(state, *first, residentBytes() - before);
    first.reset();
    for (auto _ : state) {
        auto map = s.view();
        map->rebuild();
        map->render(&target);
        benchmark::DoNotOptimize(map->backgroundImage().constBits());
    }
}
BENCHMARK(BM_FirstPaintWithCachedImage)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ZoomStepAtTheLargestZoom(benchmark::State& state)
{
    Scene& s = scene();
    const double before = residentBytes();
    auto map = s.view();
    map->rebuild();
    for (int i = 0; i < 200; ++i)
        map->zoomIn();
    QPixmap target(1535, 470);
    map->render(&target);
    const double grown = residentBytes() - before;
    for (auto _ : state) {
        map->zoomIn();
        map->render(&target);
    }
    reportMap(state, *map, grown);
}
BENCHMARK(BM_ZoomStepAtTheLargestZoom)->Unit(benchmark::kMillisecond)->Iterations(20);

// One receiver's P2 dropped two nodes on and back again, inside a grid of a million nodes.
void BM_DropInsideALargeGrid(benchmark::State& state)
{
    // The tests' string grid without a screen: it logs each cell written.
    HeadlessSurface shown;
    SurveySession session(shown);
    session.applyFrame({makeGeoCoords(45.0, 5.0), 0, 5, 5, 1000, 1000});
    // An edit on a fresh grid far below the bound: never refused.
    (void)session.edit([](KelverGrid& grid) { grid.addKelver(500, 500, {1}); });
    const std::int32_t id = session.grid().getKelvers().front().getId();
    KelverGrid there;
    there.assignKeepingDrawer(session.grid());
    there.moveElectrode(500, 500, 502, 500, id, ElectrodeType::P2);
    KelverGrid back;
    back.assignKeepingDrawer(session.grid());
    long long writes = 0;
    long long drops = 0;
    for (auto _ : state) {
        shown.clearWrites();
        // A drop of one electrode counts no new pair: it stands.
        (void)session.replaceState(session.values(), (drops % 2) ? back : there, session.target());
        writes += static_cast<long long>(shown.writes.size());
        ++drops;
    }
    state.counters["cellWrites"] = drops ? static_cast<double>(writes) / static_cast<double>(drops) : 0.0;
}
BENCHMARK(BM_DropInsideALargeGrid)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
