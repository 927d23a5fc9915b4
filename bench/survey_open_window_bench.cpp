// The open of large surveys in the real main window: 1, 8 and 25 million measure points (500 x
// 1000, 2000 x 2000 and 2500 x 5000 holders on one shared survey number of a 400 x 400 grid), and
// the same grid with two holders as the anchor, each size in a process of its own, so that its
// peak resident memory is its own. For each size: the open in a new window (median of the
// repetitions) beside a plain read of the file's bytes into a buffer in the same process, and the
// process's peak resident memory with the survey open; then the open's ratio to the read and to
// the two-holder open, and its peak above the two-holder one. The open again in
// the same window, which already shows the survey's tabs, stands beside the read too: the first open
// of a window also shows its tabs for the first time. Each open is timed whole, until the window
// has painted it, and its own work alone, until the window is left to paint.
//
// What showing costs here, whatever is read, stands beside them: the window with the survey open
// repainted whole, a fresh window's tabs shown with no survey opened (what a first open shows
// besides the survey), and a bare table view of the grid's cells at the string grid's size, shown
// and then repainted.
//
// Runs on the display it is given (xvfb-run, or QT_QPA_PLATFORM=offscreen); argument: the
// repetitions (3). `--write SIZE FILE` (2h, 1M, 8M or 25M) only saves that survey, for a profile of
// its reading alone (survey_file_bench --fresh open FILE).
#include "WindowBench.h"
#include "app/MainForm.h"
#include "dialogs/ChooseColorElectrodeFrm.h"
#include "files/SurveyFile.h"
#include "platform/widgets/QtPrompt.h"
#include "platform/widgets/StringGrid.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QSettings>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace windowbench;

struct Size {
    const char* name;
    int receivers;
    int dipoles;
};

struct Figures {
    double open = 0.0;
    double again = 0.0;
    double openWork = 0.0;
    double againWork = 0.0;
    double read = 0.0;
    double peakMB = 0.0;
    double fileMB = 0.0;
    double repaint = 0.0;
    double tabsShown = 0.0;
    double bareShown = 0.0;
    double bareRepaint = 0.0;
};

// The bare library's table: as many empty cells as the survey grid's nodes, no texts, no painter.
class BareCells : public QAbstractTableModel {
public:
    BareCells(int rows, int columns) : rows(rows), columns(columns) {}
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : rows; }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : columns;
    }
    QVariant data(const QModelIndex&, int) const override { return {}; }

private:
    int rows;
    int columns;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

SurveyDocument generatedSurvey(const Size& size)
{
    SurveyDocument d = emptySurvey({makeGeoCoords(45.5, 6.25), 0.0, 2.0, 2.0, 400, 400}, "Open");
    for (int i = 0; i < size.receivers; ++i)
        d.model.addKelver(2 + (i % 99) * 4, 2 + (i / 99) * 3, {1});
    for (int j = 0; j < size.dipoles; ++j) {
        const int x = 1 + (j % 199) * 2;
        const int y = 100 + (j / 199) * 2;
        d.model.addDipole(x, y, x + 1, y, {1}, false);
    }
    return d;
}

// One size in this process; false when the survey could not be made or opened.
bool measure(const Size& size, int repetitions, char* program, Figures& out)
{
    QTemporaryDir folder;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path() + QStringLiteral("/settings"));
    qputenv("APPDATA", (folder.path() + QStringLiteral("/appdata")).toUtf8());
    int appArgc = 1;
    char* appArgv[] = {program, nullptr};
    QApplication app(appArgc, appArgv);
    QApplication::setQuitOnLastWindowClosed(false);
    std::setlocale(LC_NUMERIC, "C");
    struct OpenPrompt : QtPrompt {
        bool failed = false;
        bool askYesNo(const QString&) override { return true; }
        bool askYesNo(const QString&, const QString&) override { return true; }
        SaveChoice askSaveChanges(const QString&) override { return SaveChoice::Discard; }
        void showMessage(const QString& text) override
        {
            failed = true;
            std::fprintf(stderr, "message: %s\n", qPrintable(text));
        }
        void showError(const QString& text, const QString& detail) override
        {
            failed = true;
            std::fprintf(stderr, "error: %s %s\n", qPrintable(text), qPrintable(detail));
        }
    } prompt;
    setPrompt(&prompt);

    const QString path = folder.filePath(QStringLiteral("Open.tom"));
    const WriteOutcome written = writeSurveyFile(generatedSurvey(size), path.toStdString());
    if (!written.written()) {
        std::fprintf(stderr, "the survey file could not be made: %s\n", qPrintable(written.message));
        return false;
    }
    std::vector<double> opens;
    std::vector<double> agains;
    std::vector<double> openWorks;
    std::vector<double> againWorks;
    std::vector<double> reads;
    std::vector<double> repaints;
    std::vector<double> tabsShown;
    std::vector<double> bareShown;
    std::vector<double> bareRepaints;
    for (int rep = 0; rep < repetitions && !prompt.failed; ++rep) {
        auto main = std::make_unique<TMainForm>();
        auto colours = std::make_unique<TChooseColorElectrodeFrm>();
        main->resize(1280, 900);
        main->show();
        settle();
        reads.push_back(readBytes(path));
        // Each open apart: its own work, until the window is left to paint, and with the paint.
        opens.push_back(seconds([&] {
            openWorks.push_back(seconds([&] { main->openSurveyFile(path.toStdString()); }));
            settle();
        }));
        agains.push_back(seconds([&] {
            againWorks.push_back(seconds([&] { main->openSurveyFile(path.toStdString()); }));
            settle();
        }));
        out.peakMB = std::max(out.peakMB, statusMegabytes("VmHWM"));
        repaints.push_back(seconds([&] { main->repaint(); }));

        // The bare table where the survey grid stands, its cells of the same sizes.
        const StringGrid* grid = main->findChild<StringGrid*>(QStringLiteral("SurveyGridStringGrid"));
        BareCells cells(grid ? grid->rowCount() - 1 : 0, grid ? grid->colCount() - 1 : 0);
        QTableView bare;
        bare.setModel(&cells);
        if (grid) {
            bare.horizontalHeader()->setDefaultSectionSize(grid->columnWidthAt(1));
            bare.verticalHeader()->setDefaultSectionSize(grid->rowHeightAt(1));
            bare.resize(grid->size());
        }
        bareShown.push_back(seconds([&] {
            bare.show();
            settle();
        }));
        bareRepaints.push_back(seconds([&] { bare.repaint(); }));
        bare.hide();
        colours.reset();
        main.reset();
        settle();

        // A fresh window's tabs shown over no survey: what the first open shows for the first time.
        auto fresh = std::make_unique<TMainForm>();
        fresh->resize(1280, 900);
        fresh->show();
        settle();
        if (auto* tabs = fresh->findChild<QTabWidget*>(QStringLiteral("PageControl1"))) {
            tabsShown.push_back(seconds([&] {
                tabs->setVisible(true);
                settle();
            }));
        }
        fresh.reset();
        settle();
    }
    setPrompt(nullptr);
    out.open = median(opens);
    out.again = median(agains);
    out.openWork = median(openWorks);
    out.againWork = median(againWorks);
    out.read = median(reads);
    out.repaint = median(repaints);
    out.tabsShown = median(tabsShown);
    out.bareShown = median(bareShown);
    out.bareRepaint = median(bareRepaints);
    out.fileMB = double(QFile(path).size()) / 1e6;
    return !prompt.failed;
}

} // namespace

int main(int argc, char** argv)
{
    // The same grid with two holders first: what an open costs that does not grow with them.
    const Size sizes[] = {{"2h", 1, 1}, {"1M", 500, 1000}, {"8M", 2000, 2000}, {"25M", 2500, 5000}};
    if (argc == 4 && std::string(argv[1]) == "--write") {
        for (const Size& size : sizes) {
            if (std::string(argv[2]) == size.name) {
                const WriteOutcome written = writeSurveyFile(generatedSurvey(size), argv[3]);
                if (!written.written())
                    std::fprintf(stderr, "%s\n", qPrintable(written.message));
                return written.written() ? 0 : 1;
            }
        }
        std::fprintf(stderr, "no survey of size %s\n", argv[2]);
        return 2;
    }
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::vector<Figures> figures;
    for (const Size& size : sizes) {
        int channel[2];
        if (pipe(channel) != 0)
            return 1;
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            close(channel[0]);
            Figures f;
            const bool ok = measure(size, repetitions, argv[0], f);
            if (ok)
                (void)!write(channel[1], &f, sizeof f);
            close(channel[1]);
            _exit(ok ? 0 : 1);
        }
        close(channel[1]);
        Figures f;
        const bool got = read(channel[0], &f, sizeof f) == static_cast<ssize_t>(sizeof f);
        close(channel[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (!got) {
            std::fprintf(stderr, "the %s survey could not be opened\n", size.name);
            return 1;
        }
        figures.push_back(f);
    }

    double loadAverage[3] = {0, 0, 0};
    getloadavg(loadAverage, 3);
    std::printf("%d repetitions, load %.2f %.2f %.2f on %ld CPUs\n", repetitions, loadAverage[0], loadAverage[1],
                loadAverage[2], sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("%-5s %9s %9s %11s %8s %9s %9s %8s %10s %12s\n", "size", "file MB", "open s", "read s", "x read",
                "x 2h open", "again s", "x read", "peak MB", "peak-2h MB");
    for (std::size_t i = 0; i < figures.size(); ++i) {
        const Figures& f = figures[i];
        std::printf("%-5s %9.2f %9.4f %11.5f %8.1f %9.2f %9.4f %8.1f %10.1f %12.1f\n", sizes[i].name, f.fileMB, f.open,
                    f.read, f.read > 0 ? f.open / f.read : 0.0, figures[0].open > 0 ? f.open / figures[0].open : 0.0,
                    f.again, f.read > 0 ? f.again / f.read : 0.0, f.peakMB, f.peakMB - figures[0].peakMB);
    }
    // The open's own work: the file read and judged, the survey taken, the views told, until the
    // window is left to paint what changed (the first open also shows the tabs, hidden until then).
    std::printf("%-5s %12s %8s %9s %12s %8s %9s\n", "size", "first work s", "x read", "x 2h", "again work s", "x read",
                "x 2h");
    for (std::size_t i = 0; i < figures.size(); ++i) {
        const Figures& f = figures[i];
        const Figures& two = figures[0];
        std::printf("%-5s %12.4f %8.1f %9.2f %12.4f %8.1f %9.2f\n", sizes[i].name, f.openWork,
                    f.read > 0 ? f.openWork / f.read : 0.0, two.openWork > 0 ? f.openWork / two.openWork : 0.0,
                    f.againWork, f.read > 0 ? f.againWork / f.read : 0.0,
                    two.againWork > 0 ? f.againWork / two.againWork : 0.0);
    }
    // What showing costs beside the read: the open can come within 3x the read only where these do.
    std::printf("%-5s %10s %8s %10s %8s %12s %8s %13s %8s\n", "size", "repaint s", "x read", "tabs s", "x read",
                "bare show s", "x read", "bare paint s", "x read");
    for (std::size_t i = 0; i < figures.size(); ++i) {
        const Figures& f = figures[i];
        auto ofRead = [&f](double value) { return f.read > 0 ? value / f.read : 0.0; };
        std::printf("%-5s %10.4f %8.1f %10.4f %8.1f %12.4f %8.1f %13.4f %8.1f\n", sizes[i].name, f.repaint,
                    ofRead(f.repaint), f.tabsShown, ofRead(f.tabsShown), f.bareShown, ofRead(f.bareShown),
                    f.bareRepaint, ofRead(f.bareRepaint));
    }
    return 0;
}
