// A large survey walked through the real main window as a user walks it: 2000 receivers and 2000
// current dipoles on one shared survey number (8 million measure points in a file of under 2 MB).
// Open it, show each sheet and scroll it to its end, show the graph, save the folder, open the
// saved survey file. Each step's time (median of the repetitions) and the resident memory it adds
// at its peak, beside anchors of the same run: a read of the file's bytes for the opens, a bare
// table view of 100,000 constant rows for the sheets, a synced write of the folder's bytes for the
// save; the measure-point sheet is printed beside the file's read as well.
//
// With a count of survey numbers, each holder carries that many numbers of its own instead (no
// pair is listed), or with "pool" as many drawn from a pool twice as large (distinct sets that
// share many numbers): the count of listed points is what the open and each edit then pay for.
// An edit (a receiver added) is timed after the open.
//
// Runs on the display it is given (the graph needs a GL context: xvfb-run with the xcb platform);
// arguments: the repetitions (3), the receivers and dipoles (2000 each), the survey numbers of
// each holder (0: the one shared number), "own" or "pool", and "nosave" to leave out the save and
// the open of the saved survey.
#include "WindowBench.h"
#include "app/MainForm.h"
#include "dialogs/ChooseColorElectrodeFrm.h"
#include "files/SurveyFile.h"
#include "platform/widgets/QtPrompt.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QSettings>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace windowbench;

void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The survey numbers of holder `holder`: {1} when `count` is 0, else `count` numbers of its own or
// drawn from the pool 1 to 2 x count.
std::set<int> numbersOf(int holder, int count, bool pool, std::mt19937& random)
{
    std::set<int> numbers;
    if (count == 0)
        return {1};
    if (!pool) {
        for (int n = 0; n < count; ++n)
            numbers.insert(holder * count + n + 1);
        return numbers;
    }
    while (static_cast<int>(numbers.size()) < count)
        numbers.insert(static_cast<int>(random() % (2 * static_cast<unsigned>(count))) + 1);
    return numbers;
}

// The survey: receivers in rows along the top of the grid, dipoles below them, all on number 1
// unless `numbers` says otherwise.
SurveyDocument generatedSurvey(int receivers, int dipoles, int numbers, bool pool)
{
    std::mt19937 random(11);
    SurveyDocument d = emptySurvey({makeGeoCoords(45.5, 6.25), 0.0, 2.0, 2.0, 2000, 400}, "Walk");
    for (int i = 0; i < receivers; ++i)
        d.model.addKelver(2 + (i % 490) * 4, 2 + (i / 490) * 3, numbersOf(i, numbers, pool, random));
    for (int j = 0; j < dipoles; ++j) {
        const int x = 1 + (j % 990) * 2;
        const int y = 200 + (j / 990) * 2;
        d.model.addDipole(x, y, x + 1, y, numbersOf(receivers + j, numbers, pool, random), false);
    }
    return d;
}

// What a bare table view costs for as many rows: a model of one constant text.
class ConstantModel : public QAbstractTableModel {
public:
    ConstantModel(int rows, int columns) : rows(rows), columns(columns) {}
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : rows; }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : columns; }
    QVariant data(const QModelIndex&, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(text) : QVariant();
    }

private:
    int rows;
    int columns;
    QString text = QStringLiteral("1234.56");
};

double showAndScroll(QTableView& view)
{
    return seconds([&] {
        view.show();
        settle();
        view.scrollToBottom();
        view.viewport()->repaint();
        // A jump with the scroll bar to the middle, as a drag ends.
        QScrollBar* bar = view.verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        view.viewport()->repaint();
        settle();
    });
}

double writeSynced(const QString& path, qint64 bytes)
{
    const std::string block(1 << 20, 'x');
    const double took = seconds([&] {
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        for (qint64 left = bytes; left > 0; left -= qint64(block.size()))
            out.write(block.data(), std::min<qint64>(left, qint64(block.size())));
        out.flush();
        fsync(out.handle());
    });
    QFile::remove(path);
    return took;
}

qint64 folderBytes(const QString& folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

// Rows of the bare view the sheets are measured against.
constexpr int bareRows = 100'000;

struct Step {
    std::vector<double> times;
    std::vector<double> added;
    std::vector<double> anchors;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int receivers = argc > 2 ? std::atoi(argv[2]) : 2000;
    const int dipoles = argc > 3 ? std::atoi(argv[3]) : 2000;
    const int numbers = argc > 4 ? std::max(0, std::atoi(argv[4])) : 0;
    const bool pool = argc > 5 && std::string(argv[5]) == "pool";
    const bool withSave = !(argc > 6 && std::string(argv[6]) == "nosave");
    QTemporaryDir folder;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path() + QStringLiteral("/settings"));
    qputenv("APPDATA", (folder.path() + QStringLiteral("/appdata")).toUtf8());
    // The window opens what its command line names: it gets the program's name alone.
    int appArgc = 1;
    QApplication app(appArgc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    std::setlocale(LC_NUMERIC, "C");
    // The program's own prompt, but the save's question about a large KML document is answered yes
    // and nothing else is asked.
    struct WalkPrompt : QtPrompt {
        bool askYesNo(const QString&) override { return true; }
        bool askYesNo(const QString&, const QString&) override { return true; }
        SaveChoice askSaveChanges(const QString&) override { return SaveChoice::Discard; }
        void showMessage(const QString& text) override { std::fprintf(stderr, "message: %s\n", qPrintable(text)); }
        void showError(const QString& text, const QString& detail) override
        {
            std::fprintf(stderr, "error: %s %s\n", qPrintable(text), qPrintable(detail));
        }
    } prompt;
    setPrompt(&prompt);

    const QString surveyPath = folder.filePath(QStringLiteral("Walk.tom"));
    {
        const SurveyDocument document = generatedSurvey(receivers, dipoles, numbers, pool);
        const WriteOutcome written = writeSurveyFile(document, surveyPath.toStdString());
        if (!written.written()) {
            std::fprintf(stderr, "the survey file could not be made: %s\n", qPrintable(written.message));
            return 1;
        }
    }
    const char* order[] = {"open", "edit", "measure-point sheet", "receiver sheet", "dipole sheet", "graph", "save", "open saved"};
    std::map<std::string, Step> steps;
    std::mt19937 random(13);
    double overallPeak = 0;
    const auto chartContext = QApplication::platformName() != QLatin1String("offscreen");
    for (int rep = 0; rep < repetitions; ++rep) {
        auto main = std::make_unique<TMainForm>();
        auto colours = std::make_unique<TChooseColorElectrodeFrm>();
        main->resize(1280, 900);
        main->show();
        settle();
        auto measure = [&](const char* name, auto&& fn, double anchor) {
            settle();
            const double before = statusMegabytes("VmRSS");
            resetPeak();
            const double took = seconds(fn);
            Step& s = steps[name];
            s.times.push_back(took);
            const double peakNow = statusMegabytes("VmHWM");
            overallPeak = std::max(overallPeak, peakNow);
            s.added.push_back(std::max(0.0, peakNow - before));
            s.anchors.push_back(anchor);
            // As it goes, so that a step that never ends still shows the ones before it.
            std::fprintf(stderr, "repetition %d, %s: %.3f s\n", rep + 1, name, took);
        };
        auto* tabs = main->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
        measure("open", [&] { main->openSurveyFile(surveyPath.toStdString()); settle(); }, readBytes(surveyPath));
        measure("edit", [&] {
            const QString refused = main->session().edit([&](KelverGrid& g) {
                g.addKelver(3, 60, numbersOf(receivers + dipoles, numbers, pool, random));
            });
            if (!refused.isEmpty())
                std::fprintf(stderr, "the edit was refused: %s\n", qPrintable(refused));
            settle();
        }, readBytes(surveyPath));
        measure("measure-point sheet", [&] {
            tabs->setCurrentWidget(main->findChild<QWidget*>(QStringLiteral("ViewSheetTbs")));
            settle();
            showAndScroll(*main->findChild<QTableView*>(QStringLiteral("MeasurePointListStringGrid")));
        }, [&] {
            // The sheets show a window of their rows: the anchor is a bare view of 100,000.
            auto* shown = main->findChild<QTableView*>(QStringLiteral("MeasurePointListStringGrid"));
            ConstantModel model(bareRows, shown->model()->columnCount());
            QTableView bare;
            bare.resize(shown->size());
            bare.setModel(&model);
            return showAndScroll(bare);
        }());
        for (const auto& [name, object] : {std::pair{"receiver sheet", "KelverListStringGrid"},
                                           std::pair{"dipole sheet", "CurrentDipoleListStringGrid"}}) {
            auto* view = main->findChild<QTableView*>(QString::fromLatin1(object));
            ConstantModel model(bareRows, view->model()->columnCount());
            QTableView bare;
            bare.resize(view->size());
            bare.setModel(&model);
            const double anchor = showAndScroll(bare);
            measure(name, [&] { showAndScroll(*view); }, anchor);
        }
        if (chartContext)
            measure("graph", [&] {
                tabs->setCurrentWidget(main->findChild<QWidget*>(QStringLiteral("ViewGraphTbs")));
                settle();
            }, 0.0);
        if (!withSave) {
            colours.reset();
            main.reset();
            settle();
            continue;
        }
        const QString out = folder.filePath(QStringLiteral("saved%1").arg(rep));
        QDir().mkpath(out);
        qint64 savedBytes = 0;
        measure("save", [&] {
            main->session().setPath((out + QStringLiteral("/Walk.tom")).toStdString());
            main->SaveGridActionExecute();
            settle();
        }, 0.0);
        savedBytes = folderBytes(out);
        steps["save"].anchors.back() = writeSynced(folder.filePath(QStringLiteral("raw.bin")), savedBytes);
        const QString saved = out + QStringLiteral("/Walk.tom");
        measure("open saved", [&] { main->openSurveyFile(saved.toStdString()); settle(); }, readBytes(saved));
        std::printf("repetition %d: the saved folder holds %.1f MB\n", rep + 1, double(savedBytes) / 1e6);
        colours.reset();
        main.reset();
        QDir(out).removeRecursively();
        settle();
    }

    double loadAverage[3] = {0, 0, 0};
    getloadavg(loadAverage, 3);
    std::printf("%d survey numbers each (%s)\n", numbers, numbers == 0 ? "one shared" : pool ? "pool" : "own");
    std::printf("%d receivers x %d dipoles, %d repetitions, load %.2f %.2f %.2f on %ld CPUs\n", receivers, dipoles,
                repetitions, loadAverage[0], loadAverage[1], loadAverage[2], sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("%-22s %10s %12s %12s %8s\n", "step", "median s", "peak +MB", "anchor s", "ratio");
    double total = 0;
    for (const char* name : order) {
        const auto it = steps.find(name);
        if (it == steps.end())
            continue;
        const double t = median(it->second.times);
        const double anchor = median(it->second.anchors);
        total += t;
        std::printf("%-22s %10.3f %12.1f %12.4f %8s\n", name, t, median(it->second.added), anchor,
                    anchor > 0 ? qPrintable(QString::number(t / anchor, 'f', 2)) : "-");
    }
    // The sheet is made from the survey alone: beside the plain read of its file, too.
    const auto sheet = steps.find("measure-point sheet");
    const auto opened = steps.find("open");
    if (sheet != steps.end() && opened != steps.end() && median(opened->second.anchors) > 0)
        std::printf("measure-point sheet %.3f s beside the plain read of the survey file %.4f s: ratio %.2f\n",
                    median(sheet->second.times), median(opened->second.anchors),
                    median(sheet->second.times) / median(opened->second.anchors));
    std::printf("whole walk %.2f s, resident at most %.0f MB\n", total, overallPeak);
    setPrompt(nullptr);
    return 0;
}
