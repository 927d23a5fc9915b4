#pragma once

#include "update/UpdateCheck.h"

#include <QObject>
#include <QPointer>

#include <memory>

class Prompt;
class QNetworkAccessManager;
class QProgressDialog;
class QWidget;

// Asks the check's question through the prompt and shows its notices and its verified set-up
// program there.
void connectToPrompt(UpdateCheck& check, Prompt& prompt);

// Runs the update check for the main window, one at a time. From the Check update command it
// shows a progress dialog that can be cancelled and reports the outcome; at start-up it stays
// silent but for the question and the set-up program's download. The last check is kept, with
// the set-up program it opened, until the next one starts or the runner goes.
class UpdateCheckRunner : public QObject {
    Q_OBJECT
public:
    enum class Mode { Command, StartUp };

    UpdateCheckRunner(QNetworkAccessManager& network, Prompt& prompt, QWidget* window);
    ~UpdateCheckRunner() override;

    // Starts a check; does nothing while one runs. With no manifest address set the command
    // says so and the start-up check does nothing.
    void run(Mode mode, const UpdateCheckOptions& options);
    bool isRunning() const { return active; }
    const UpdateCheck* lastCheck() const { return check.get(); }
    QProgressDialog* progressDialog() const;

signals:
    void finished();

private:
    void onStage(UpdateCheck::Stage stage);
    void onProgress(qint64 received, qint64 total);
    void onFinished();

    QNetworkAccessManager& network;
    Prompt& prompt;
    QWidget* window;
    QPointer<QProgressDialog> progress;
    std::unique_ptr<UpdateCheck> check;
    Mode mode = Mode::Command;
    bool active = false;
};
