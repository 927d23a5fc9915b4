// The main window under a window manager: its stored bounds come back the same, and its dialogs
// show their whole titles.
#include "support/AppFixture.h"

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
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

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

xcb_connection_t* xConnection()
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

// The atoms of a property of `window` of type ATOM, or of the four numbers of _NET_FRAME_EXTENTS.
std::vector<std::uint32_t> property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name)
{
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
    std::vector<std::uint32_t> values;
    if (reply && reply->format == 32) {
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        values.assign(v, v + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

// The manager has taken the window over: it has told the window the size of its frame.
bool managed(const QWidget& window)
{
    xcb_connection_t* c = xConnection();
    return c && window.isVisible() &&
           property(c, xcb_window_t(window.winId()), atom(c, "_NET_FRAME_EXTENTS")).size() == 4;
}

// Asks the manager to set or clear a state of the window that changes nothing on the screen, and
// waits until the window shows it. The manager
// answers its requests in turn, so by then it has answered every request made before, the
// program's own placement among them: no stretch of stillness has to stand for that.
bool managerCaughtUp(const QWidget& window, bool set)
{
    xcb_connection_t* c = xConnection();
    const xcb_window_t id = xcb_window_t(window.winId());
    const xcb_atom_t stateAtom = atom(c, "_NET_WM_STATE");
    const xcb_atom_t skipPager = atom(c, "_NET_WM_STATE_SKIP_PAGER");
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = stateAtom;
    message.data.data32[0] = set ? 1 : 0;
    message.data.data32[1] = skipPager;
    message.data.data32[3] = 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_send_event(c, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    return QTest::qWaitFor(
        [&] {
            const std::vector<std::uint32_t> states = property(c, id, stateAtom);
            return (std::find(states.begin(), states.end(), skipPager) != states.end()) == set;
        },
        30000);
}

// Where the X server has the window now, in the screen's coordinates.
QRect serverGeometry(const QWidget& window)
{
    xcb_connection_t* c = xConnection();
    const xcb_window_t id = xcb_window_t(window.winId());
    xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_translate_coordinates_reply_t* place =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, screen->root, 0, 0), nullptr);
    QRect r;
    if (size && place)
        r = QRect(place->dst_x, place->dst_y, size->width, size->height);
    std::free(size);
    std::free(place);
    return r;
}

// The window framed, with every request made of the manager so far answered, and the window
// where the X server has it.
bool answered(const QWidget& window)
{
    if (!QTest::qWaitFor([&] { return managed(window); }, 30000))
        return false;
    if (!managerCaughtUp(window, true) || !managerCaughtUp(window, false))
        return false;
    return QTest::qWaitFor(
        [&] {
            return window.geometry() == serverGeometry(window) && window.frameGeometry().height() > window.height();
        },
        30000);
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
    bool framedAndStill() { return answered(*main); }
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
        // Reads the dialog once it shows and the manager has answered the size it asked for at its
        // show, then closes it.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            poll.stop();
            if (!answered(*dialog))
                state = QStringLiteral("the window manager did not answer; ");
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
