#pragma once

#include "platform/net/HttpDownload.h"
#include "platform/text/VersionBlock.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class QNetworkAccessManager;

// The settings names of the check: the manifest's address and the base64 public key that signs
// the set-up programs. Neither has a built-in value.
extern const QString updateManifestUrlSetting;
extern const QString updatePublicKeySetting;

// The failure texts of a download.
extern const QString urlInvalidMessage;
extern const QString bufferMessage;
QString otherErrorMessage(const QString& errorText);

// The name the set-up program is saved under, inside a private temporary folder.
extern const QString setupProgramFileName;

constexpr qint64 manifestSizeLimit = 64 * 1024;
constexpr qint64 setupProgramSizeLimit = 512LL * 1024 * 1024;
constexpr qint64 signatureSizeLimit = 1024;

// The manifest and the signature are small: a minute is plenty. The set-up program may be large.
constexpr int updateDeadlineMs = 60 * 1000;
constexpr int setupProgramDeadlineMs = 30 * 60 * 1000;

struct UpdateCheckOptions {
    UpdateCheckOptions() { policy.deadlineMs = updateDeadlineMs; }

    QString updateManifestUrl;
    QString publicKey;
    // Of every download; the set-up program's deadline is `setupDeadlineMs` instead.
    DownloadPolicy policy;
    int setupDeadlineMs = setupProgramDeadlineMs;
    qint64 setupSizeLimit = setupProgramSizeLimit;
    // The running version; read once per check, after the manifest.
    std::function<FileVersionNumbers()> runningVersion = readProgramFileVersion;
};

// The addresses and the key from the settings.
UpdateCheckOptions updateCheckOptionsFromSettings();

// Asks the manifest whether a newer version exists; if one does, asks its caller (questionAsked)
// and, once answered yes, fetches its set-up program and signature and, once the signature
// verifies, names the program to hand to the desktop. It asks the user nothing itself: the caller
// shows the question and the notices. Everything runs on the event loop; finished() ends every
// check.
class UpdateCheck : public QObject {
    Q_OBJECT
public:
    enum class Stage { Manifest, Question, SetupProgram, Signature, Done };

    UpdateCheck(QNetworkAccessManager& network, UpdateCheckOptions options, QObject* parent = nullptr);
    // Removes the private folder of the set-up program.
    ~UpdateCheck() override;

    void checkForUpdate();
    void cancel();
    // The answer to questionAsked(): yes fetches the set-up program, no ends the check. Ignored
    // at any other stage.
    void answer(bool yes);

    // True once the manifest names a newer version (the user was asked).
    bool result() const { return newer; }
    // A download failed: failureMessage() is the text to show.
    bool failed() const { return !failure.isEmpty(); }
    QString failureMessage() const { return failure; }
    bool cancelled() const { return wasCancelled; }
    Stage stage() const { return current; }
    // The private folder holding the set-up program; empty when there is none.
    QString setupFolder() const;

signals:
    void stageChanged(UpdateCheck::Stage stage);
    // A newer version exists: whether to download it, to be answered through answer().
    void questionAsked(const QString& question, const QString& caption);
    // A text for the user that is no download failure (a key missing, a program deleted).
    void noticeShown(const QString& text);
    // The set-up program whose signature verified, for the desktop to open.
    void setupProgramVerified(const QString& path);
    void progress(qint64 received, qint64 total);
    void finished();

private:
    void onManifest();
    void onSetupProgram();
    void onSignature();
    void download(const QString& url, QIODevice* sink, qint64 limit, const DownloadPolicy& policy,
                  void (UpdateCheck::*next)());
    HttpDownload* takeFinishedDownload();
    // Ends the check after a download that did not succeed.
    void endWithDownloadFailure(HttpDownload::Status status, const QString& text);
    void setStage(Stage stage);
    void end();
    void discardSetupProgram();

    QNetworkAccessManager& network;
    UpdateCheckOptions options;
    Stage current = Stage::Done;
    std::unique_ptr<HttpDownload> running;
    QByteArray manifestText;
    QBuffer manifestBuffer;
    QByteArray signatureText;
    QBuffer signatureBuffer;
    QString setupUrl;
    QString setupVersion;
    QByteArray publicKey;
    std::unique_ptr<QTemporaryDir> setupDir;
    std::unique_ptr<QFile> setupFile;
    bool newer = false;
    bool wasCancelled = false;
    QString failure;
};
