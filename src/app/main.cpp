// Program entry: the process's own settings, the application and its icon, the C locale, the main window.
#include "app/MainForm.h"
#include "app/ProgramStart.h"
#include "logging/NorvaneLogger.h"
#include "platform/widgets/AppStyle.h"
#include "platform/widgets/QtPrompt.h"

#include <QApplication>

#include <clocale>
#include <exception>
#include <memory>

int main(int argc, char* argv[])
{
    startProcess();
    QApplication app(argc, argv);
    // Qt takes LC_NUMERIC from the environment; file formats and GeographicLib need the C locale.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Kelve Ravazeru"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kelve Ravazeru"));
    // The installed desktop entry: the desktop shows its name and icon for the program's windows.
    QGuiApplication::setDesktopFileName(QStringLiteral("kelve-ravazeru"));
    applyLightStyle();
    // Every window of the program, its messages and the task bar show it.
    QApplication::setWindowIcon(programIcon());

    QtPrompt qtPrompt;
    setPrompt(&qtPrompt);
    int result = 0;
    try {
        auto mainWindow = std::make_unique<TMainForm>();
        qtPrompt.setFallbackParent(mainWindow.get());
        mainWindow->show();
        app.exec();
        qtPrompt.setFallbackParent(nullptr);
    } catch (const std::exception& e) {
        NorvaneLogger::error() << "main : " << e.what() << std::endl;
        qtPrompt.showMessage(QString::fromUtf8(e.what()));
    } catch (...) {
        qtPrompt.showMessage(QString());
    }
    setPrompt(nullptr);
    return result;
}
