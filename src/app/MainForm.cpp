// The main window: start-up, settings, closing, the log pump, the coordinate option and enabling.
#include "app/MainForm.h"

#include "app/DialogTitles.h"

#include "dialogs/ChooseColorElectrodeFrm.h"
#include "platform/widgets/SlotGuard.h"
#include "dialogs/SurveyGridForm.h"
#include "dialogs/UpdateCheckRunner.h"
#include "view/GraphPage.h"
#include "logging/Environment.h"
#include "logging/NorvaneLogger.h"
#include "platform/prompt/Prompt.h"
#include "platform/settings/Settings.h"
#include "platform/widgets/AppStyle.h"
#include "platform/widgets/LayOutAhead.h"
#include "platform/widgets/ProgressWindow.h"
#include "platform/widgets/StringGrid.h"
#include "platform/settings/SettingsStore.h"
#include "view/GridView.h"
#include "view/SatelliteMapPage.h"
#include "view/SheetPanels.h"

#include "ui_MainForm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMargins>
#include <QMimeData>
#include <QMoveEvent>
#include <QPrinter>
#include <QResizeEvent>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// The settings value GPSOption is the form's byte; 2 opens in UTM/UPS, and any other value leaves
// the form as it is.
std::optional<CoordinateFormat> formOfGpsOption(std::int32_t option)
{
    switch (option) {
    case 0:
        return CoordinateFormat::LatLongDecimal;
    case 1:
        return CoordinateFormat::LatLongDms;
    case 2:
    case 3:
        return CoordinateFormat::Utm;
    default:
        return std::nullopt;
    }
}

std::int32_t gpsOptionOf(CoordinateFormat form)
{
    return static_cast<std::int32_t>(form);
}

// The enabling tag of a menu entry: a submenu's is its menu's.
int itemTag(const QAction* item)
{
    if (const QMenu* sub = item->menu())
        return sub->property("tag").toInt();
    return item->property("tag").toInt();
}

void logBadSetting(const char* name)
{
    NorvaneLogger::error() << "readSettings : the stored " << name << " cannot be read, the default is kept"
                           << std::endl;
}

// Opens an http or https address with the desktop; says why when there is none to open.
void openWebAddress(const QString& settingName, const QString& what)
{
    const QString address = settingText(settingName).trimmed();
    if (address.isEmpty()) {
        prompt().showMessage(QStringLiteral("No %1 address is set (setting \"%2\").").arg(what, settingName));
        return;
    }
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        prompt().showMessage(QStringLiteral("The %1 address \"%2\" is not an http or https address.").arg(what, address));
        return;
    }
    prompt().openWithShell(url.toString());
}

} // namespace

TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent),
      TimerLog(new QTimer(this)),
      PopupMenuGrid(nullptr),
      gpsActions(nullptr),
      separatorActions(nullptr),
      ui(new Ui::TMainForm)
{
    try {
        ensureAppResources();
        // No dialog of the program shows its title cut.
        new DialogTitles(this);
        ui->setupUi(this);
        // The survey paints into the Creation page's string grid, and a first grid and a first
        // import start from the survey-grid dialog's designed values.
        gridDialog = std::make_unique<TSurveyGridForm>();
        survey = std::make_unique<SurveySession>(*gridView().stringGrid(), gridDialog->getValues());
        programCaption = windowTitle();
        setWindowIcon(programIcon());
        setupGraphPage();
        // The window's controls use an 8-point font.
        QFont windowFont = font();
        windowFont.setPointSize(8);
        setFont(windowFont);
        // The file path line is as high as its text in this font.
        ui->filePath->setFixedHeight(ui->filePath->fontMetrics().height() + 2);
        buildCommandTable();
        buildSettingsCommand();
        buildMapPage();

        prepareLogFolder();
        purgeOldLogs(logFolder);
        writeStartLines();
        // The settings may hold the map service's access key.
        restrictSettingsFile();
        const SettingsStore storedSettings;
        readSettings(storedSettings);
        applyStartBounds();
        enableByTag(false, 1);
        setAcceptDrops(true);

        FormCreate();
        connectCommands();
        connectSheetCommands();
        connectExportCommands();
        connectFileCommands();
        connectMapCommands();
        setUpHelp();
        makeSurveyGridForm();
        colourForm = std::make_unique<TChooseColorElectrodeFrm>(this, storedSettings);
        // Said once, after everything read its values: what of the file was left aside.
        if (const QString ignored = storedSettings.ignoredMessage(); !ignored.isEmpty()) {
            NorvaneLogger::error() << "readSettings : " << ignored.toStdString() << std::endl;
            prompt().showMessage(ignored);
        }
        survey->addListener(this);
        TimerLog->start();
        startUpdateChecks();
    } catch (...) {
        delete ui;
        throw;
    }
}

TMainForm::~TMainForm()
{
    // A check in flight goes before the network manager it uses.
    delete updateRunner;
    TimerLog->stop();
    // The grid view lets go of the session before the session goes.
    gridView().bind(nullptr);
    survey->removeListener(this);
    colourForm.reset();
    gridDialog.reset();
    delete ui;
}

void TMainForm::prepareLogFolder()
{
    // "APPDATA" when set, else the user's data folder; never a folder at the file-system root.
    QString base = qEnvironmentVariable("APPDATA");
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    QString folder = base + QStringLiteral("/KelveRavazeru");
    QDir().mkpath(folder);
    folder += QStringLiteral("/Logs");
    logFolder = folder.toStdString();
    // The logs hold full paths: the folder and its files are the user's alone.
    openLogFolder(logFolder);
}

void TMainForm::writeStartLines()
{
    NorvaneLogger::event() << "Open Kelve Ravazeru" << std::endl;
    NorvaneLogger::info() << getWindowsVersionName() << " " << (isWow64() ? "64 bits" : "32 bits") << std::endl;
    int major = 0;
    int minor = 0;
    int release = 0;
    int build = 0;
    getAppVersion(major, minor, release, build);
    NorvaneLogger::info() << "Version : " << major << "." << minor << "." << release << "." << build << std::endl;
}

void TMainForm::readSettings(const SettingsStore& store)
{
    if (!store.exists())
        return;
    std::int32_t value = 0;
    auto readInt = [&](const char* name, auto apply) {
        switch (store.readInt(QString::fromLatin1(name), value)) {
        case SettingsStore::Read::Ok:
            apply(value);
            break;
        case SettingsStore::Read::Bad:
            logBadSetting(name);
            break;
        case SettingsStore::Read::Absent:
            break;
        }
    };
    // Only the low byte of the stored code is the separator.
    readInt("TabSeparateur", [this](std::int32_t v) { sheetExporter.setSeparator(v & 0xFF); });
    readInt("SheetFileType", [this](std::int32_t v) { sheetExporter.setFileType(v); });
    readInt("Top", [this](std::int32_t v) { startBounds.top = v; });
    readInt("Left", [this](std::int32_t v) { startBounds.left = v; });
    readInt("Width", [this](std::int32_t v) { startBounds.width = v; });
    readInt("Height", [this](std::int32_t v) { startBounds.height = v; });
    bool maximized = false;
    if (store.readBool(QStringLiteral("Maximized"), maximized) == SettingsStore::Read::Ok)
        startMaximized = maximized;
    gpsOption = 0;
    readInt("GPSOption", [this](std::int32_t v) { gpsOption = v; });
    applyGpsOption();
    bool popup = true;
    switch (store.readBool(QStringLiteral("ShowPopup"), popup)) {
    case SettingsStore::Read::Ok:
        ui->ShowPopupInfoAction->setChecked(popup);
        break;
    case SettingsStore::Read::Bad:
        logBadSetting("ShowPopup");
        break;
    case SettingsStore::Read::Absent:
        break;
    }
}

void TMainForm::writeSettings(SettingsStore& store)
{
    // A maximised window keeps the outer bounds it returns to, and says that it was maximised.
    // Restored, these bounds give the same window again (showEvent).
    // The frame of a maximised window may be thinner: the normal one goes around the normal bounds.
    QRect bounds = frameGeometry();
    if (isMaximized() && normalGeometry().isValid())
        bounds = normalGeometry().marginsAdded(normalFrame);
    store.writeBool(QStringLiteral("Maximized"), isMaximized());
    store.writeInt(QStringLiteral("TabSeparateur"), static_cast<unsigned char>(sheetExporter.separator()));
    store.writeInt(QStringLiteral("SheetFileType"), sheetExporter.fileType());
    store.writeInt(QStringLiteral("Top"), bounds.top());
    store.writeInt(QStringLiteral("Left"), bounds.left());
    store.writeInt(QStringLiteral("Height"), bounds.height());
    store.writeInt(QStringLiteral("Width"), bounds.width());
    store.writeInt(QStringLiteral("GPSOption"), gpsOption);
    store.writeBool(QStringLiteral("ShowPopup"), ui->ShowPopupInfoAction->isChecked());
    colourForm->writeSettings(store);
}

void TMainForm::applyStartBounds()
{
    QSize desktop(startBounds.left + startBounds.width, startBounds.top + startBounds.height);
    std::vector<QRect> screens;
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        desktop = primary->virtualSize();
    for (const QScreen* screen : QGuiApplication::screens())
        screens.push_back(screen->geometry());
    startBounds = keepOnDesktop(startBounds, desktop, screens);
    // Never beyond what the screen leaves free of panels.
    if (const QScreen* screen = QGuiApplication::screenAt(QPoint(startBounds.left, startBounds.top)))
        startBounds = fitIntoArea(startBounds, screen->availableGeometry());
    else if (const QScreen* primary = QGuiApplication::primaryScreen())
        startBounds = fitIntoArea(startBounds, primary->availableGeometry());
    // The bounds are outer ones; the frame is taken off once it is known (first showing).
    move(startBounds.left, startBounds.top);
    placedSize = QSize(std::max(startBounds.width, 1), std::max(startBounds.height, 1));
    resize(placedSize);
}

void TMainForm::FormCreate()
{
    // The stored separator was normalized when read: tab, blank, semicolon, else the comma.
    switch (sheetExporter.separator()) {
    case tabSeparator:
        ui->Tabulation1->setChecked(true);
        break;
    case blankSeparator:
        ui->Space1->setChecked(true);
        break;
    case semicolonSeparator:
        ui->Semicomma1->setChecked(true);
        break;
    default:
        ui->Comma1->setChecked(true);
        break;
    }
    gridView().bind(survey.get());
    gridProgress = std::make_unique<ProgressWindow>(this);
    survey->setProgressSink(gridProgress.get());
    // Binding lays the three sheets out once, without data.
    mpModel.attach(ui->MeasurePointListStringGrid, ui->Panel2);
    rxModel.attach(ui->KelverListStringGrid, ui->Panel3);
    txModel.attach(ui->CurrentDipoleListStringGrid, ui->Panel4);
    new SheetPanels(ui->ScrollBox2, {&mpModel, &rxModel, &txModel}, this);
    summarySheet = SummarySheet(&measurePointSheet, &receiverSheet, &dipoleSheet, &survey->grid(), coordinateForm);
    ui->PageControl1->setCurrentWidget(ui->CreationTbs);
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (shownOnce)
        return;
    shownOnce = true;
    // The stored bounds are outer ones: the frame comes off the size once the window manager has
    // put one around the window, which under X11 is only after the first showing.
    framePending = true;
    if (!fitOuterBounds()) {
        // A window manager that puts no frame around the window: the size stands as it is.
        QTimer::singleShot(2000, this, [this] {
            if (framePending)
                finishPlacement();
        });
    }
    runGuarded("FormShow", [this] { FormShow(); });
    // Once the window stands, the survey's tabs (hidden until a survey is open) have their first
    // showing ahead, so that the first open does not wait for it, nor for the typing patterns of
    // the survey-grid dialog's fields, which an open fills.
    QTimer::singleShot(0, this, [this] {
        if (ui->PageControl1->isHidden())
            layOutAhead(ui->PageControl1);
        compileTypingAhead(gridDialog.get());
    });
}

bool TMainForm::fitOuterBounds()
{
    const QSize frame = frameGeometry().size() - size();
    if (frame.width() <= 0 && frame.height() <= 0)
        return false;
    // Resized meanwhile by someone else: that size stands.
    if (size() != placedSize) {
        finishPlacement();
        return true;
    }
    framePending = false;
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    normalFrame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                           outer.bottom() - inner.bottom());
    resize(std::max(startBounds.width - frame.width(), 1), std::max(startBounds.height - frame.height(), 1));
    finishPlacement();
    return true;
}

void TMainForm::finishPlacement()
{
    framePending = false;
    if (startMaximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TMainForm::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    if (framePending)
        fitOuterBounds();
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (framePending)
        fitOuterBounds();
}

void TMainForm::FormShow()
{
    raise();
    activateWindow();
    updateGpsOption();
    openCommandLine(QCoreApplication::arguments());
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    bool canClose = true;
    runGuarded("FormCloseQuery", [&] { FormCloseQuery(canClose); });
    if (canClose)
        event->accept();
    else
        event->ignore();
}

void TMainForm::FormCloseQuery(bool& canClose)
{
    // Unsaved changes are never lost without a word; Cancel keeps the window open.
    canClose = confirmUnsavedChanges();
    if (!canClose)
        return;
    flushLogQueue();
    SettingsStore store;
    writeSettings(store);
    // A read-only file was said at start: its settings are not kept.
    if (!store.sync() && !store.isReadOnly())
        prompt().showMessage(
            QStringLiteral("The settings could not be written to %1. %2").arg(store.fileName(), store.errorReason()));
    restrictSettingsFile();
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (data && data->hasUrls() && !data->urls().isEmpty() && data->urls().constFirst().isLocalFile())
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (!data || !data->hasUrls() || data->urls().isEmpty())
        return;
    const QUrl first = data->urls().constFirst();
    if (!first.isLocalFile())
        return;
    event->acceptProposedAction();
    const std::string path = first.toLocalFile().toStdString();
    runGuarded("handleDropFiles", [&] { openSurveyFile(path); });
}

void TMainForm::flushLogQueue()
{
    NorvaneLogger* logger = NorvaneLogger::instance();
    while (NorvaneLogger::hasRecords()) {
        const LogRecord record = logger->popRecord();
        writeLogLine(logFolder, formatLogStamp(record.time), record.text, record.severity, &logMutex);
    }
}

void TMainForm::TimerLogTimer()
{
    flushLogQueue();
}

void TMainForm::applyGpsOption()
{
    const std::optional<CoordinateFormat> form = formOfGpsOption(gpsOption);
    if (!form)
        return;
    switch (*form) {
    case CoordinateFormat::LatLongDecimal:
        ui->LatLongDecimalAction->setChecked(true);
        break;
    case CoordinateFormat::LatLongDms:
        ui->LatLongDMSAction->setChecked(true);
        break;
    default:
        ui->UTMAction->setChecked(true);
        break;
    }
    showCoordinateForm(*form);
}

void TMainForm::showCoordinateForm(CoordinateFormat form)
{
    coordinateForm = form;
    gridView().setCoordinateForm(form);
    if (gridDialog)
        gridDialog->setCoordinateForm(form);
    if (mapPage)
        mapPage->setCoordinateForm(form);
    summarySheet.setCoordinateForm(form);
}

void TMainForm::updateGpsOption()
{
    const std::pair<const QAction*, CoordinateFormat> choices[] = {
        {ui->LatLongDecimalAction, CoordinateFormat::LatLongDecimal},
        {ui->LatLongDMSAction, CoordinateFormat::LatLongDms},
        {ui->UTMAction, CoordinateFormat::Utm}};
    for (const auto& [action, form] : choices) {
        if (action->isChecked()) {
            showCoordinateForm(form);
            gpsOption = gpsOptionOf(form);
        }
    }
    refreshSelectionPanel();
    if (gridDialog) {
        try {
            gridDialog->refreshOriginText();
        } catch (const ReportedError& e) {
            // The dialog has shown why; its origin and texts stay as they were.
            NorvaneLogger::error() << "updateGpsOption : " << e.what() << std::endl;
        }
    }
    refreshShownSheets();
}

void TMainForm::enableByTag(bool enable, std::int32_t tag)
{
    if (taggedItems.empty()) {
        for (QAction* top : ui->MainMenu1->actions()) {
            QMenu* menu = top->menu();
            if (!menu)
                continue;
            for (QAction* item : menu->actions()) {
                taggedItems.emplace_back(item, itemTag(item));
                if (QMenu* sub = item->menu()) {
                    for (QAction* subItem : sub->actions())
                        taggedItems.emplace_back(subItem, itemTag(subItem));
                }
            }
        }
        for (QAction* button : ui->ToolBar->actions())
            taggedItems.emplace_back(button, button->property("tag").toInt());
    }
    for (const auto& [item, itemTagValue] : taggedItems) {
        if (itemTagValue == tag)
            item->setEnabled(enable);
    }
    ui->PageControl1->setVisible(enable);
}

void TMainForm::HomePageExecute()
{
    openWebAddress(QStringLiteral("HomePageAddress"), QStringLiteral("home page"));
}

void TMainForm::ProductSupportExecute()
{
    openWebAddress(QStringLiteral("SupportPageAddress"), QStringLiteral("support page"));
}

void TMainForm::ShowTargetActionExecute()
{
    survey->setTargetShown(gridView().targetShown());
    PageControl1Change();
}

void TMainForm::PageControl1Change()
{
    // The page shown rebuilds from the survey as it is now; the hidden ones wait until shown.
    if (ui->PageControl1->currentIndex() == 0)
        refreshSelectionPanel();
    else if (ui->PageControl1->currentWidget() == ui->ViewGraphTbs)
        graphPage->pageShown();
    else if (ui->PageControl1->currentWidget() == ui->satelliteMap)
        rebuildMap();
    else
        refreshShownSheets();
}
