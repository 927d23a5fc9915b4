// The update check's progress dialog and the reports of its outcome.
#include "dialogs/UpdateCheckRunner.h"

#include "logging/NorvaneLogger.h"
#include "platform/prompt/Prompt.h"

#include <QProgressDialog>

namespace {

const QString checkingText = QStringLiteral("Checking for a newer version...");
const QString downloadingText = QStringLiteral("Downloading the new version...");

} // namespace

// Each connection uses the check as its context object, so it ends with the check and the captured
// reference cannot outlive it. The prompt is captured by reference and must live at least as long.
void connectToPrompt(UpdateCheck& check, Prompt& prompt)
{
    QObject::connect(&check, &UpdateCheck::questionAsked, &check,
                     [&check, &prompt](const QString& question, const QString& caption) {
                         // The yes or no from the prompt goes straight back into the check, within
                         // the same slot call.
                         check.answer(prompt.askYesNo(question, caption));
                     });
    QObject::connect(&check, &UpdateCheck::noticeShown, &check,
                     [&prompt](const QString& text) { prompt.showMessage(text); });
    QObject::connect(&check, &UpdateCheck::setupProgramVerified, &check,
                     [&prompt](const QString& path) { prompt.openWithShell(path); });
}

UpdateCheckRunner::UpdateCheckRunner(QNetworkAccessManager& n, Prompt& p, QWidget* w)
    : network(n), prompt(p), window(w), progress(new QProgressDialog(w))
{
    progress->setObjectName(QStringLiteral("updateProgress"));
    progress->setWindowTitle(QStringLiteral("Check update"));
    progress->setWindowModality(Qt::WindowModal);
    // Left on, these two would reset and hide the dialog when its value reaches the maximum; here
    // onStage and onFinished decide when it goes.
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setMinimumDuration(0);
    progress->setCancelButtonText(QStringLiteral("Cancel"));
    // reset() stops the timer with which a new progress dialog would show itself.
    progress->reset();
    progress->hide();
    // Cancel only passes the wish on to the check. Before the first run there is no check yet,
    // hence the test.
    connect(progress, &QProgressDialog::canceled, this, [this] {
        if (check)
            check->cancel();
    });
}

// The check is cut off from the runner first, so that nothing it emits while being destroyed
// reaches onStage, onProgress or onFinished. The window may already have deleted the dialog as its
// child; the QPointer is then null and the delete does nothing.
UpdateCheckRunner::~UpdateCheckRunner()
{
    if (check)
        check->disconnect(this);
    check.reset();
    delete progress;
}

QProgressDialog* UpdateCheckRunner::progressDialog() const
{
    return progress;
}

void UpdateCheckRunner::run(Mode m, const UpdateCheckOptions& options)
{
    if (active)
        return;
    if (options.updateManifestUrl.isEmpty()) {
        if (m == Mode::Command)
            prompt.showMessage(QStringLiteral("No update address is set (setting \"%1\").").arg(updateManifestUrlSetting));
        return;
    }
    mode = m;
    // Set before the check starts: if it finished within checkForUpdate, onFinished would clear
    // the flag, and setting it afterwards would block every later run.
    active = true;
    // This destroys the previous check, so a pointer taken from lastCheck() is no longer valid.
    check = std::make_unique<UpdateCheck>(network, options);
    connect(check.get(), &UpdateCheck::stageChanged, this, &UpdateCheckRunner::onStage);
    connectToPrompt(*check, prompt);
    connect(check.get(), &UpdateCheck::progress, this, &UpdateCheckRunner::onProgress);
    connect(check.get(), &UpdateCheck::finished, this, &UpdateCheckRunner::onFinished);
    check->checkForUpdate();
}

void UpdateCheckRunner::onStage(UpdateCheck::Stage stage)
{
    if (!progress)
        return;
    switch (stage) {
    case UpdateCheck::Stage::Manifest:
        if (mode == Mode::Command) {
            progress->setLabelText(checkingText);
            // An empty range shows a busy bar until onProgress learns a total.
            progress->setRange(0, 0);
            progress->show();
        }
        break;
    case UpdateCheck::Stage::Question:
        progress->hide();
        break;
    case UpdateCheck::Stage::SetupProgram:
        // The user asked for it: this download shows its progress also at start-up.
        progress->setLabelText(downloadingText);
        // Back to the busy bar, since an earlier onProgress may have left its own range.
        progress->setRange(0, 0);
        progress->show();
        break;
    case UpdateCheck::Stage::Signature:
        break;
    case UpdateCheck::Stage::Done:
        progress->hide();
        break;
    }
}

// Without a known total the busy bar stays. A hidden dialog is left alone because setValue could
// make it appear, which would break the silence at start-up.
void UpdateCheckRunner::onProgress(qint64 received, qint64 total)
{
    if (!progress || !progress->isVisible() || total <= 0)
        return;
    // Kilobytes keep large set-up programs within the dialog's int range.
    progress->setRange(0, int(total / 1024) + 1);
    // With 10240 bytes in all the range is 0 to 11 and the last value 10. The extra one keeps a
    // total under 1024 bytes from giving the range 0 to 0, which means busy.
    progress->setValue(int(received / 1024));
}

void UpdateCheckRunner::onFinished()
{
    // Cleared before finished() goes out, so its listeners already find isRunning() false.
    active = false;
    if (progress)
        progress->hide();
    // A failure is logged in both modes, but only the command shows it to the user.
    if (check->failed()) {
        NorvaneLogger::error() << "checkForUpdate : " << check->failureMessage().toStdString() << std::endl;
        if (mode == Mode::Command)
            prompt.showMessage(check->failureMessage());
    } else if (!check->cancelled() && !check->result() && mode == Mode::Command) {
        prompt.showMessage(QStringLiteral("This version is up to date."));
    }
    emit finished();
}
