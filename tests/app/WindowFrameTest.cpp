// The main window under a window manager: its stored bounds come back the same, and its dialogs
// show their whole titles.
#include "AppFixture.h"

#include "app/DialogTitles.h"
#include "dialogs/SurveyNumberFrm.h"
#include "platform/widgets/QtPrompt.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <clocale>
#include <cstring>
#include <functional>

namespace {

// An X server and a window manager of the test's own, so that the frame comes as it comes on a
// desktop: after the window is first shown.
class FramedDisplay {
public:
    bool start()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (xvfb.isEmpty() || openbox.isEmpty()) {
            missing = QStringLiteral("Xvfb and openbox are needed");
            return false;
        }
        // The server picks a free display and names it on its output once it is ready; the room is
        // for a machine busy on every core, where a missing server would skip every test here.
        server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                            QStringLiteral("0"), QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp")});
        if (!server.waitForReadyRead(30000)) {
            missing = QStringLiteral("Xvfb did not start");
            return false;
        }
        display = QLatin1Char(':') + QString::fromLatin1(server.readLine()).trimmed();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        manager.setProcessEnvironment(env);
        // A window shown before the manager has taken over the screen is framed, placed and sized
        // by the manager later, on its own terms: the manager says when it is ready by running its
        // start-up command, which prints to its output.
        manager.start(openbox, {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                                QStringLiteral("echo %1").arg(QLatin1String(readyLine))});
        QElapsedTimer clock;
        clock.start();
        QByteArray said;
        while (!(said += manager.readAllStandardOutput()).contains(readyLine)) {
            if (manager.state() == QProcess::NotRunning || clock.elapsed() > 60000) {
                missing = QStringLiteral("openbox did not start");
                return false;
            }
            manager.waitForReadyRead(1000);
        }
        return true;
    }

    ~FramedDisplay()
    {
        for (QProcess* p : {&manager, &server}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(3000))
                p->kill();
            p->waitForFinished(3000);
        }
    }

    QString display;
    QString missing;

private:
    static constexpr const char* readyLine = "window manager ready";

    QProcess server;
    QProcess manager;
};

FramedDisplay* framed = nullptr;

// The manager's frame is around the window: a title bar above it, borders if any. A window not yet
// shown may give any frame geometry at all.
bool hasFrame(const QWidget& window)
{
    const QRect outer = window.frameGeometry();
    return window.isVisible() && outer.height() > window.height() && outer.width() >= window.width();
}

class WindowFrameTest : public AppTest {
protected:
    void SetUp() override
    {
        if (!framed->missing.isEmpty())
            GTEST_SKIP() << framed->missing.toStdString();
        AppTest::SetUp();
    }

    // The window once the manager has framed it and the frame has come off the stored size.
    bool framedAndSettled(const QRect& expected)
    {
        return QTest::qWaitFor([&] { return main->frameGeometry() == expected; }, 30000);
    }
    // The window framed, with a geometry that has held still for a second. Until then the manager
    // may still be answering an earlier request: the window's own first placement answered after a
    // move or resize of the test's takes the window back to the size placed first.
    bool framedAndStill()
    {
        QElapsedTimer clock;
        clock.start();
        QElapsedTimer still;
        still.start();
        QRect last = main->geometry();
        while (clock.elapsed() < 30000) {
            QTest::qWait(50);
            if (!hasFrame(*main) || main->geometry() != last) {
                last = main->geometry();
                still.restart();
            } else if (still.elapsed() >= 1000) {
                return true;
            }
        }
        return false;
    }
    // Moves and sizes the window as a user would, and waits until the manager has done it.
    bool placeAt(const QPoint& position, const QSize& size)
    {
        main->move(position);
        main->resize(size);
        return framedAndStill() && main->size() == size;
    }
};

TEST_F(WindowFrameTest, StoredBoundsComeBackTheSameRoundAfterRound)
{
    start();
    ASSERT_TRUE(framedAndStill()) << "the window manager put no frame around the window";
    ASSERT_TRUE(placeAt({120, 90}, {900, 600}));
    const QRect outer = main->frameGeometry();
    ASSERT_NE(outer.size(), main->size());
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE(round);
        restart();
        EXPECT_TRUE(framedAndSettled(outer)) << "stored " << outer.width() << " x " << outer.height() << ", shown "
                                             << main->frameGeometry().width() << " x "
                                             << main->frameGeometry().height();
    }
    // What is stored is the outer size of the window as it stands.
    stop();
    QSettings s(settingsFile(), QSettings::IniFormat);
    s.beginGroup(QStringLiteral("Initialisation/KelveRavazeru"));
    EXPECT_EQ(s.value(QStringLiteral("Width")).toInt(), outer.width());
    EXPECT_EQ(s.value(QStringLiteral("Height")).toInt(), outer.height());
    EXPECT_EQ(s.value(QStringLiteral("Left")).toInt(), outer.left());
    EXPECT_EQ(s.value(QStringLiteral("Top")).toInt(), outer.top());
}

TEST_F(WindowFrameTest, AMaximisedWindowReturnsToTheBoundsItHadBefore)
{
    start();
    ASSERT_TRUE(framedAndStill());
    ASSERT_TRUE(placeAt({150, 100}, {800, 500}));
    const QRect outer = main->frameGeometry();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        main->showMaximized();
        ASSERT_TRUE(QTest::qWaitFor([&] { return main->isMaximized(); }, 30000));
        ASSERT_TRUE(framedAndStill());
        restart();
        EXPECT_TRUE(QTest::qWaitFor([&] { return main->isMaximized(); }, 30000));
        EXPECT_TRUE(framedAndStill());
        main->showNormal();
        EXPECT_TRUE(framedAndSettled(outer)) << main->frameGeometry().x() << ", " << main->frameGeometry().y() << " "
                                             << main->frameGeometry().width() << " x "
                                             << main->frameGeometry().height();
    }
}

// The title the window manager draws is the dialog's own, a dash and the program's name: each
// dialog is wide enough for it.
TEST_F(WindowFrameTest, DialogsAreAsWideAsTheirTitles)
{
    QApplication::setApplicationDisplayName(QStringLiteral("Kelve Ravazeru"));
    start();
    main->resize(1500, 800);
    createGrid();
    EXPECT_TRUE(main->session().edit([](KelverGrid& grid) {
        grid.addKelver(3, 5, {1});
        grid.addDipole(2, 9, 3, 9, {1}, false);
    }).isEmpty());
    struct Case {
        const char* title;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"Export \u2014 Kelve Ravazeru",
         [&] {
             child<QTabWidget>("PageControl1")->setCurrentWidget(child<QWidget>("ViewGraphTbs"));
             QTest::qWait(100);
             child<QToolButton>("ExportBtn")->click();
         }},
        {"Choose color electrode \u2014 Kelve Ravazeru",
         [&] { child<QAction>("Colorelectrodeonsatellitemap1")->trigger(); }},
        // The survey-number dialog's Add box, which sizes itself to its one field.
        {"Add survey number \u2014 Kelve Ravazeru",
         [&] {
             TSurveyNumberFrm numbers(main.get(), nullptr);
             numbers.AddButtonClick();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        QString title;
        QString state;
        int width = 0;
        // Reads the dialog once it shows, then closes it. Its width is the program's from its show
        // on; when the manager frames it is the manager's affair and may take any time.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            poll.stop();
            title = DialogTitles::shownTitle(*dialog);
            width = dialog->width();
            // What the dialog was like when it was read, for a failure to say.
            QDebug(&state) << "geometry" << dialog->geometry() << "minimum width" << dialog->minimumWidth()
                           << "maximum width" << dialog->maximumWidth();
            dialog->reject();
        });
        poll.start(20);
        c.open();
        poll.stop();
        EXPECT_EQ(title, QString::fromUtf8(c.title));
        EXPECT_GE(width, QtPrompt::titleWidth(title)) << state.toStdString();
    }
    QApplication::setApplicationDisplayName(QString());
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return RUN_ALL_TESTS();
    }
    FramedDisplay display;
    framed = &display;
    if (display.start()) {
        qputenv("DISPLAY", display.display.toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const int result = RUN_ALL_TESTS();
    framed = nullptr;
    return result;
}
