// Saving and reopening a large survey: 1000 x 1000 nodes, 300 receivers, 300 dipoles.
//
// Besides the time, each run reports the heap it needed: `peak_heap_MB` is the highest number of
// bytes held through operator new during one save or open above what was held before it, and
// `x_model` that peak divided by the bytes a copy of the model itself holds (`model_MB`).
#include "files/SurveyFile.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <string>

namespace {

std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};

void noteAllocation(void* p)
{
    const std::size_t now = liveBytes.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
    std::size_t peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
}

void noteRelease(void* p)
{
    liveBytes.fetch_sub(malloc_usable_size(p));
}

} // namespace

void* operator new(std::size_t n)
{
    void* p = std::malloc(n == 0 ? 1 : n);
    if (!p)
        throw std::bad_alloc();
    noteAllocation(p);
    return p;
}

void* operator new[](std::size_t n)
{
    return ::operator new(n);
}

void operator delete(void* p) noexcept
{
    if (!p)
        return;
    noteRelease(p);
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    ::operator delete(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    ::operator delete(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    ::operator delete(p);
}

namespace {

// Starts a measurement: the peak from now on, above what is held now.
struct HeapWindow {
    std::size_t base = liveBytes.load();
    HeapWindow() { peakBytes.store(base); }
    double peakMB() const { return static_cast<double>(peakBytes.load() - base) / 1e6; }
};

const SurveyDocument& largeSurvey()
{
    static const SurveyDocument document = [] {
        SurveyDocument d;
        d.dialog.azimuth = 20;
        d.dialog.sizeX = 1000;
        d.dialog.sizeY = 1000;
        d.dialog.spacingX = 5;
        d.dialog.spacingY = 5;
        d.dialog.origin = makeGeoCoords(45.5, 6.25);
        d.dialog.parameters.sizeX = 1000;
        d.dialog.parameters.sizeY = 1000;
        d.dialog.parameters.spacingX = 5;
        d.dialog.parameters.spacingY = 5;
        d.dialog.parameters.origin = makeGeoCoords(45.5, 6.25);
        d.dialog.parameters.setName("Large");
        d.model.createGrid({makeGeoCoords(45.5, 6.25), 20, 5, 5, 1000, 1000});
        for (int i = 0; i < 300; ++i) {
            const double x = 2 + (i % 20) * 40;
            const double y = 3 + (i / 20) * 40;
            d.model.addKelver(x, y, {1 + i % 5, 7});
            d.model.addDipole(x + 10, y + 10, x + 20, y + 10, {1 + i % 3}, false);
        }
        d.target = Anomaly(100, 100, 200, 200, 30, 5, 1);
        return d;
    }();
    return document;
}

double modelMB()
{
    const SurveyDocument& d = largeSurvey();
    const std::size_t before = liveBytes.load();
    const KelverGrid copy = d.model;
    const std::size_t after = liveBytes.load();
    benchmark::DoNotOptimize(copy.getSizeX());
    return static_cast<double>(after - before) / 1e6;
}

void report(benchmark::State& state, double peak)
{
    const double model = modelMB();
    state.counters["peak_heap_MB"] = peak;
    state.counters["model_MB"] = model;
    state.counters["x_model"] = peak / model;
}

void BM_WriteSurveyBytes(benchmark::State& state)
{
    const SurveyDocument& d = largeSurvey();
    double peak = 0;
    for (auto _ : state) {
        HeapWindow window;
        const std::string bytes = writeSurveyBytes(d);
        peak = window.peakMB();
        benchmark::DoNotOptimize(bytes.data());
        state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
    }
    report(state, peak);
}

void BM_ReadSurveyBytes(benchmark::State& state)
{
    const std::string bytes = writeSurveyBytes(largeSurvey());
    double peak = 0;
    for (auto _ : state) {
        HeapWindow window;
        SurveyReadResult result = readSurveyBytes(bytes);
        peak = window.peakMB();
        if (!result.ok())
            state.SkipWithError(result.detail.c_str());
        benchmark::DoNotOptimize(result.document->model.getSizeX());
    }
    report(state, peak);
}

void BM_SaveSurveyFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("Large.tom")).toStdString();
    const SurveyDocument& d = largeSurvey();
    double peak = 0;
    for (auto _ : state) {
        HeapWindow window;
        const SurveyWriteResult written = writeSurveyFile(d, path);
        peak = window.peakMB();
        if (!written.ok)
            state.SkipWithError(written.message.toStdString().c_str());
    }
    report(state, peak);
}

void BM_OpenSurveyFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("Large.tom")).toStdString();
    if (!writeSurveyFile(largeSurvey(), path).ok) {
        state.SkipWithError("cannot write the survey file");
        return;
    }
    double peak = 0;
    for (auto _ : state) {
        HeapWindow window;
        SurveyReadResult result = readSurveyFile(path);
        peak = window.peakMB();
        if (!result.ok())
            state.SkipWithError(result.detail.c_str());
        benchmark::DoNotOptimize(result.document->model.getSizeX());
    }
    report(state, peak);
}

} // namespace

BENCHMARK(BM_WriteSurveyBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSurveyBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveSurveyFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSurveyFile)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
