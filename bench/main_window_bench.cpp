// The survey grid through the real main window on the offscreen platform: one double-click
// placement, one removal, undo and redo on a large survey, the memory that 15 edits add, the
// creation of the largest grid, resizing a survey through the survey-grid dialog, and the save of a
// 3000 x 3000 survey's folder. Every timed step includes the repaint it causes.
#include "app/MainForm.h"
#include "dialogs/ChooseColorElectrodeFrm.h"
#include "dialogs/SurveyGridForm.h"
#include "files/KmlWriter.h"
#include "files/SurveyFile.h"
#include "model/CellMetrics.h"
#include "platform/widgets/QtPrompt.h"
#include "platform/widgets/StringGrid.h"
#include "session/SurveyFolderSave.h"
#include "view/GridView.h"
#include "../tests/support/SurveySetUp.h"


#include <benchmark/benchmark.h>

#include <QApplication>
#include <QRadioButton>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

// Resident memory of the process in MB.
double residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The three windows of the program over a grid of n x n nodes with 300 receivers and 300 dipoles
// placed away from the cells the benchmarks edit (the top-left corner, which the window shows).
class Program {
public:
    explicit Program(int nodes)
    {
        main = std::make_unique<TMainForm>();
        dialog = &main->surveyGridForm();
        colours = std::make_unique<TChooseColorElectrodeFrm>();
        main->resize(1000, 700);
        main->show();
        createGrid(nodes);
        const int step = std::max(1, (nodes - 40) / 20);
        // One edit, far below what the program goes through (never refused); the model keeps
        // sharing its untouched cells with the saved survey, as a user's edits leave it.
        (void)main->session().edit([&](KelverGrid& model) {
            for (int i = 0; i < 300; ++i)
                model.addKelver(30 + (i % 20) * step, 30 + (i / 20) * step, {1});
            for (int j = 0; j < 300; ++j)
                model.addDipole(31 + (j % 20) * step, 40 + (j / 20) * step, 33 + (j % 20) * step,
                                41 + (j / 20) * step, {2}, false);
        });
        main->refreshSelectionPanel();
        settle();
    }

    ~Program()
    {
        colours.reset();
        dialog = nullptr;
        main.reset();
    }

    TMainForm& window() { return *main; }

    void createGrid(int nodes) { applyGrid(nodes, nodes, 5.0); }

    // The survey-grid dialog applied with these values: a creation without a grid, a resize with one.
    void applyGrid(int nodesX, int nodesY, double spacing)
    {
        {
            SurveyGridValues edited = dialog->getValues();
            edited.sizeX = static_cast<std::uint32_t>(nodesX);
            edited.sizeY = static_cast<std::uint32_t>(nodesY);
            edited.spacingX = spacing;
            edited.spacingY = spacing;
            dialog->setValues(edited);
        }
        dialog->FormShow();
        dialog->OkSpeedButtonClick();
        settle();
    }

    void mode(PlacementMode m)
    {
        QRadioButton* button = m == PlacementMode::Kelver ? main->findChild<QRadioButton*>("VKelverRadioButton")
                                                           : main->findChild<QRadioButton*>("PotentialElectrodeRadioButton");
        button->click();
    }

    // A double click as the user makes it, then the repaint it asks for.
    void doubleClick(int col, int row)
    {
        StringGrid* grid = main->findChild<StringGrid*>("SurveyGridStringGrid");
        const QPoint centre = grid->visualRect(grid->model()->index(row - 1, col - 1)).center();
        QWidget* target = grid->viewport();
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, centre);
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, centre);
        QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, centre);
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, centre);
        settle();
    }

    void undo()
    {
        main->UndoExecute();
        settle();
    }

    void redo()
    {
        main->RedoExecute();
        settle();
    }

    static void settle() { QApplication::processEvents(); }

    std::unique_ptr<TMainForm> main;
    TSurveyGridForm* dialog = nullptr;
    std::unique_ptr<TChooseColorElectrodeFrm> colours;
};

// One program at a time: the 9999 x 9999 one is large. Closed before the application ends.
std::unique_ptr<Program> current;

Program& program(int nodes)
{
    static int currentNodes = 0;
    if (!current || currentNodes != nodes) {
        current.reset();
        current = std::make_unique<Program>(nodes);
        currentNodes = nodes;
    }
    return *current;
}

template <typename F>
double seconds(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A whole receiver by double click; the undo that takes it away again is not timed.
void Placement(benchmark::State& state)
{
    Program& p = program(int(state.range(0)));
    p.mode(PlacementMode::Kelver);
    for (auto _ : state) {
        state.SetIterationTime(seconds([&] { p.doubleClick(5, 5); }));
        p.undo();
    }
}

// One potential electrode taken away by double click; placing it back is not timed.
void Removal(benchmark::State& state)
{
    Program& p = program(int(state.range(0)));
    p.mode(PlacementMode::PotentialElectrode);
    for (auto _ : state) {
        p.doubleClick(7, 3);
        state.SetIterationTime(seconds([&] { p.doubleClick(7, 3); }));
    }
}

void UndoRedo(benchmark::State& state, bool timeUndo)
{
    Program& p = program(int(state.range(0)));
    p.mode(PlacementMode::PotentialElectrode);
    p.doubleClick(9, 4);
    for (auto _ : state) {
        const double u = seconds([&] { p.undo(); });
        const double r = seconds([&] { p.redo(); });
        state.SetIterationTime(timeUndo ? u : r);
    }
    // The edited cell back to empty for the next benchmark.
    p.doubleClick(9, 4);
}

void Undo(benchmark::State& state)
{
    UndoRedo(state, true);
}

void Redo(benchmark::State& state)
{
    UndoRedo(state, false);
}

// 15 single-electrode edits from an empty history: what they and their states add to the process.
void FifteenEditsMemory(benchmark::State& state)
{
    Program& p = program(int(state.range(0)));
    p.mode(PlacementMode::PotentialElectrode);
    for (auto _ : state) {
        // The survey as a file leaves it: no history.
        reopenBuilt(p.window().session(), [](KelverGrid&) {});
        // Memory freed by earlier benchmarks would hide what the edits take.
        malloc_trim(0);
        const double before = residentMegabytes();
        for (int i = 0; i < 15; ++i)
            p.doubleClick(3 + i % 8, 12 + i / 8);
        state.counters["added_MB"] = residentMegabytes() - before;
        state.counters["process_MB"] = residentMegabytes();
        state.counters["history_states"] = double(p.window().session().history().undoCount());
    }
}

// Creating the largest grid in the survey-grid dialog, from a program without a grid.
void CreateLargestGrid(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto main = std::make_unique<TMainForm>();
        TSurveyGridForm* dialog = &main->surveyGridForm();
        main->resize(1000, 700);
        main->show();
        QApplication::processEvents();
        state.ResumeTiming();
        {
            SurveyGridValues edited = dialog->getValues();
            edited.sizeX = 9999;
            edited.sizeY = 9999;
            dialog->setValues(edited);
        }
        dialog->FormShow();
        dialog->OkSpeedButtonClick();
        QApplication::processEvents();
        state.PauseTiming();
        state.counters["process_MB"] = residentMegabytes();
        dialog = nullptr;
        main.reset();
        state.ResumeTiming();
    }
}

// The survey-grid dialog applied to the survey with other sizes and spacings, every electrode
// staying on the grid: shrinking and growing back, each way timed.
void ResizeGrid(benchmark::State& state)
{
    const int nodes = int(state.range(0));
    Program& p = program(nodes);
    const int smaller = nodes - nodes / 50;
    bool shrink = true;
    for (auto _ : state) {
        state.SetIterationTime(seconds([&] {
            if (shrink)
                p.applyGrid(smaller, smaller - 7, 4.0);
            else
                p.applyGrid(nodes, nodes, 5.0);
        }));
        shrink = !shrink;
    }
    if (!shrink)
        p.applyGrid(nodes, nodes, 5.0);
    state.counters["process_MB"] = residentMegabytes();
    state.counters["receivers"] = double(p.main->session().grid().getKelverCount());
}

// The folder a Save writes (survey file, summary, KML document, GPX) for a 3000 x 3000 survey with
// 300 receivers and 300 dipoles, through the headless save the window's step runs, on the window's
// survey and sheets; the KML written. Its anchor is a plain write of as many bytes; the memory the
// save adds is sampled as it runs.
void SaveSurveyFolder(benchmark::State& state)
{
    Program& p = program(int(state.range(0)));
    QTemporaryDir folder;
    const std::string dir = folder.path().toStdString();
    // The files are named after the survey's grid name.
    p.window().session().setGridName("Bench");
    const SurveyFolderPaths paths = surveyFolderPaths(dir, "Bench");
    double addedPeak = 0;
    double written = 0;
    double saveTotal = 0;
    for (auto _ : state) {
        const double before = residentMegabytes();
        std::atomic<bool> running{true};
        std::atomic<double> peak{before};
        std::thread sampler([&] {
            while (running) {
                peak = std::max(peak.load(), residentMegabytes());
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        bool saved = false;
        const double took = seconds([&] {
            TMainForm& w = p.window();
            SurveyFolderSave save(w.session(), w.summarySheet, dir,
                                  {QStringLiteral("Bench"), false, kmlIconBase(), w.coordinateForm});
            saved = save.write(true).written();
        });
        running = false;
        sampler.join();
        if (!saved) {
            state.SkipWithError("the save failed");
            return;
        }
        state.SetIterationTime(took);
        saveTotal += took;
        addedPeak = std::max(addedPeak, peak.load() - before);
        written = 0;
        for (const std::string& f : {paths.survey, paths.summary, paths.kml, paths.gpx})
            written += double(QFileInfo(QString::fromStdString(f)).size());
    }
    // The anchor: the same number of bytes written and synced in 1 MB blocks.
    const std::string block(1 << 20, 'x');
    const QString rawPath = folder.filePath(QStringLiteral("raw.bin"));
    const double raw = seconds([&] {
        QFile out(rawPath);
        out.open(QIODevice::WriteOnly);
        for (double left = written; left > 0; left -= double(block.size()))
            out.write(block.data(), qint64(std::min<double>(left, double(block.size()))));
        out.flush();
        fsync(out.handle());
    });
    QFile::remove(rawPath);
    state.counters["added_peak_MB"] = addedPeak;
    state.counters["files_MB"] = written / 1e6;
    state.counters["raw_synced_s"] = raw;
    state.counters["x_raw_synced"] = raw > 0 ? saveTotal / double(state.iterations()) / raw : 0.0;
}

BENCHMARK(CreateLargestGrid)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(Placement)->Arg(1000)->Arg(9999)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(Removal)->Arg(1000)->Arg(9999)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(Undo)->Arg(1000)->Arg(9999)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(Redo)->Arg(1000)->Arg(9999)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(FifteenEditsMemory)->Arg(9999)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ResizeGrid)->Arg(1000)->Arg(9999)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(SaveSurveyFolder)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir folder;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path() + QStringLiteral("/settings"));
    qputenv("APPDATA", (folder.path() + QStringLiteral("/appdata")).toUtf8());
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    std::setlocale(LC_NUMERIC, "C");
    // The program's own prompt, as main() installs it, but the save's question about a large KML
    // document is answered yes.
    struct SavingPrompt : QtPrompt {
        bool askYesNo(const QString&) override { return true; }
        bool askYesNo(const QString&, const QString&) override { return true; }
    } prompt;
    setPrompt(&prompt);
    benchmark::Initialize(&argc, argv);
    // The program's logger takes std::cout over once the main window exists.
    std::ofstream console("/dev/stdout");
    benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_None);
    reporter.SetOutputStream(&console);
    reporter.SetErrorStream(&console);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    current.reset();
    setPrompt(nullptr);
    return 0;
}
