// The help pages: F1 and the Help command open the page of the tab or dialog in front.
#include "app/MainForm.h"

#include "logging/NorvaneLogger.h"
#include "platform/prompt/HelpTopic.h"
#include "platform/prompt/Prompt.h"
#include "platform/widgets/SlotGuard.h"

#include "ui_MainForm.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>

namespace {

// The page of a dialog, by its class; a message or question takes the page of the dialog it
// belongs to. -2 for none of them.
std::int32_t dialogHelpContext(const QWidget* dialog)
{
    static const std::pair<const char*, std::int32_t> dialogs[] = {
        {"TSurveyGridForm", helpcontext::surveyGrid},
        {"TSurveyNumberFrm", helpcontext::surveyNumber},
        {"TChooseColorElectrodeFrm", helpcontext::markerColours},
        {"TSettingsFrm", helpcontext::settings},
        {"TAboutBoxFrm", helpcontext::about},
        {"QFileDialog", helpcontext::files},
    };
    for (const QWidget* w = dialog; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
        for (const auto& [className, context] : dialogs) {
            if (w->inherits(className))
                return context;
        }
    }
    return -2;
}

// F1 in a dialog: a modal one shadows the window's shortcut, and a dialog of its own (the survey
// grid) is another window, which a window shortcut does not reach.
class DialogHelpKey : public QObject {
public:
    explicit DialogHelpKey(TMainForm& w) : QObject(&w), window(w) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
            return false;
        const QWidget* top = static_cast<QWidget*>(watched)->window();
        if (top == &window)
            return false;
        std::int32_t context = dialogHelpContext(top);
        if (context == -2)
            context = window.helpContextInFront();
        runGuarded("showHelp", [&] { window.showHelp(context); });
        return true;
    }

private:
    TMainForm& window;
};

} // namespace

void TMainForm::setUpHelp()
{
    helpFolder = installedHelpFolder(QCoreApplication::applicationDirPath());
    qApp->installEventFilter(new DialogHelpKey(*this));
}

std::int32_t TMainForm::helpContextInFront() const
{
    if (!ui->PageControl1->isVisible())
        return helpcontext::contents;
    const QWidget* page = ui->PageControl1->currentWidget();
    if (page == ui->CreationTbs)
        return helpcontext::creation;
    if (page == ui->satelliteMap)
        return helpcontext::satelliteMap;
    if (page == ui->ViewGraphTbs)
        return helpcontext::graph;
    if (page == ui->ViewSheetTbs)
        return helpcontext::viewSheet;
    return helpcontext::contents;
}

void TMainForm::showHelp(std::int32_t contextId)
{
    const HelpTopic topic = helpTopic(contextId);
    const QString path = QDir::toNativeSeparators(helpPagePath(helpFolder, topic));
    if (!QFileInfo(path).isFile()) {
        NorvaneLogger::error() << "showHelp : " << path.toStdString() << " not found" << std::endl;
        prompt().showMessage(QStringLiteral("The help file %1 was not found.").arg(path));
        return;
    }
    const QUrl url = helpPageUrl(helpFolder, topic);
    if (!prompt().openWithShell(url.toString(QUrl::FullyEncoded)))
        prompt().showMessage(
            QStringLiteral("No program could open the help page. It is %1 (section \"%2\").")
                .arg(path, QString::fromLatin1(topic.anchor)));
}

void TMainForm::HelpActionExecute()
{
    showHelp(helpContextInFront());
}
