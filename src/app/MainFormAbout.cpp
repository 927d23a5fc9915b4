// The About and Check update commands and the silent update check at start-up.
#include "app/MainForm.h"

#include "dialogs/AboutBoxFrm.h"
#include "dialogs/UpdateCheckRunner.h"
#include "logging/NorvaneLogger.h"
#include "platform/prompt/Prompt.h"
#include "update/UpdateCheck.h"

#include <QNetworkAccessManager>

#include <exception>

QNetworkAccessManager& TMainForm::networkAccess()
{
    if (!network)
        network = new QNetworkAccessManager(this);
    return *network;
}

void TMainForm::startUpdateChecks()
{
    updateRunner = new UpdateCheckRunner(networkAccess(), prompt(), this);
    updateRunner->setParent(this);
    updateRunner->setObjectName(QStringLiteral("updateRunner"));
    // Nothing the start-up check meets stops the start; a newer version is still offered.
    try {
        updateRunner->run(UpdateCheckRunner::Mode::StartUp, updateCheckOptionsFromSettings());
    } catch (const std::exception& e) {
        NorvaneLogger::error() << "checkForUpdate : " << e.what() << std::endl;
    }
}

void TMainForm::AboutExecute()
{
    // Built afresh for each showing, so the version block is read again.
    TAboutBoxFrm box(this, prompt());
    box.exec();
}

void TMainForm::CheckUpdateActionExecute()
{
    updateRunner->run(UpdateCheckRunner::Mode::Command, updateCheckOptionsFromSettings());
}
