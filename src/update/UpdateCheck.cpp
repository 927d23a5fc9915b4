// The check for a newer version: manifest, question, set-up program and its signature.
#include "update/UpdateCheck.h"

#include "platform/settings/Settings.h"
#include "update/SetupSignature.h"
#include "update/UpdateManifest.h"

#include <QDir>

// Runs an update check as a chain of downloads, each one's finished signal starting the next step.
// The manifest is fetched into memory and compared with the running version; a newer one raises a
// question, and the chain rests until answer() is called. A yes fetches the set-up program into a
// temporary folder, then its signature into memory, and the verified path is announced. One
// download runs at a time, held in `running`, and each handler must take it out before starting
// another. Every ending goes through end(), with the result fields set beforehand.
const QString updateManifestUrlSetting = QStringLiteral("UpdateManifestUrl");
const QString updatePublicKeySetting = QStringLiteral("UpdatePublicKey");
const QString urlInvalidMessage = QStringLiteral("URL is invalid");
const QString bufferMessage = QStringLiteral("Buffer length invalid, or insufficient memory");
const QString setupProgramFileName = QStringLiteral("SetupKelveRavazeru.exe");

QString otherErrorMessage(const QString& errorText)
{
    return QStringLiteral("Other error: ") + errorText + QStringLiteral("\nAre you connected to internet?");
}

UpdateCheckOptions updateCheckOptionsFromSettings()
{
    UpdateCheckOptions o;
    o.updateManifestUrl = settingText(updateManifestUrlSetting).trimmed();
    o.publicKey = settingText(updatePublicKeySetting).trimmed();
    return o;
}

UpdateCheck::UpdateCheck(QNetworkAccessManager& n, UpdateCheckOptions o, QObject* parent)
    : QObject(parent), network(n), options(std::move(o))
{
}

UpdateCheck::~UpdateCheck()
{
    // The download goes first because it was given a pointer to a buffer or to setupFile as its
    // sink. Left to the member order, `running` would be destroyed after them, since it is
    // declared before them.
    running.reset();
    discardSetupProgram();
}

QString UpdateCheck::setupFolder() const
{
    return setupDir ? setupDir->path() : QString();
}

void UpdateCheck::setStage(Stage stage)
{
    // Stored before the signal, so a slot that calls stage() already sees the new value.
    current = stage;
    emit stageChanged(stage);
}

void UpdateCheck::checkForUpdate()
{
    // Results of an earlier check are cleared, so that result(), failed() and cancelled() speak of
    // this one alone.
    newer = false;
    wasCancelled = false;
    failure.clear();
    manifestText.clear();
    manifestBuffer.setBuffer(&manifestText);
    manifestBuffer.open(QIODevice::WriteOnly);
    setStage(Stage::Manifest);
    download(options.updateManifestUrl, &manifestBuffer, manifestSizeLimit, options.policy, &UpdateCheck::onManifest);
}

void UpdateCheck::cancel()
{
    // Between downloads, for instance while the question is open, `running` is empty and this does
    // nothing; answer(false) is what ends the check there.
    if (running)
        running->cancel();
}

void UpdateCheck::download(const QString& url, QIODevice* sink, qint64 limit, const DownloadPolicy& policy,
                           void (UpdateCheck::*next)())
{
    running = std::make_unique<HttpDownload>(network, policy);
    connect(running.get(), &HttpDownload::progress, this, &UpdateCheck::progress);
    // Connected before start(), so a finish signalled from inside start() would still reach the
    // handler. StrictMode leaves a malformed address invalid instead of repairing it.
    connect(running.get(), &HttpDownload::finished, this, next);
    running->start(QUrl(url, QUrl::StrictMode), sink, limit);
}

// Empties `running`, so the handler can start the next download without destroying the one whose
// signal it is serving. The returned object lives until control is back in the event loop, long
// enough to read its status and error text, but must not be kept.
HttpDownload* UpdateCheck::takeFinishedDownload()
{
    // It is still emitting its finished(): deleted from the event loop, not here.
    HttpDownload* done = running.release();
    done->disconnect(this);
    done->deleteLater();
    return done;
}

void UpdateCheck::endWithDownloadFailure(HttpDownload::Status status, const QString& text)
{
    switch (status) {
    case HttpDownload::Status::Cancelled:
        // The failure text stays empty here, so a cancelled check reports cancelled() and not
        // failed().
        wasCancelled = true;
        break;
    case HttpDownload::Status::BadAddress:
    case HttpDownload::Status::HttpError:
        failure = urlInvalidMessage;
        break;
    case HttpDownload::Status::TooLarge:
        failure = bufferMessage;
        break;
    default:
        failure = otherErrorMessage(text);
        break;
    }
    end();
}

void UpdateCheck::onManifest()
{
    HttpDownload* done = takeFinishedDownload();
    manifestBuffer.close();
    if (done->status() != HttpDownload::Status::Done) {
        endWithDownloadFailure(done->status(), done->errorText());
        return;
    }
    const auto manifest = readUpdateManifest(manifestText);
    // An unreadable manifest ends the check just as an up-to-date version does: neither result()
    // nor failed() is set.
    if (!manifest) {
        end();
        return;
    }
    const FileVersionNumbers now = options.runningVersion();
    const std::int32_t major = now.major, minor = now.minor, release = now.release;
    // Compared part by part, a later part counting only when the earlier ones are equal. With
    // 2.5.9 running, 2.6.0 is newer, while 2.5.9 and 1.9.9 are not.
    const bool isNewer = manifest->major > major || (manifest->major == major && manifest->minor > minor) ||
                         (manifest->major == major && manifest->minor == minor && manifest->release > release);
    if (!isNewer) {
        end();
        return;
    }
    newer = true;
    setStage(Stage::Question);
    const QString caption = QStringLiteral("Version available : %1.%2.%3")
                                .arg(manifest->major)
                                .arg(manifest->minor)
                                .arg(manifest->release);
    // Kept before the question is raised, because a slot may call answer() before the emit
    // returns, and the download then needs both.
    setupUrl = manifest->url;
    setupVersion = manifest->version;
    // The caller asks and answers through answer(), now or later.
    emit questionAsked(QStringLiteral("New version is available.\nWould you download it ?"), caption);
}

void UpdateCheck::answer(bool yes)
{
    if (current != Stage::Question)
        return;
    if (!yes) {
        end();
        return;
    }
    // Without a key nothing could be verified, so nothing is fetched.
    if (options.publicKey.isEmpty()) {
        emit noticeShown(QStringLiteral("The new version was not downloaded: no key to verify its signature is set "
                                       "(setting \"%1\").")
                            .arg(updatePublicKeySetting));
        end();
        return;
    }
    // Decoded before anything is fetched, so an unusable key costs no download; onSignature uses
    // the result.
    publicKey = decodeSetupPublicKey(options.publicKey);
    if (publicKey.isEmpty()) {
        emit noticeShown(
            QStringLiteral("The new version was not downloaded: the setting \"%1\" does not hold a valid key.")
                .arg(updatePublicKeySetting));
        end();
        return;
    }
    setupDir = std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(QStringLiteral("kelve-update-XXXXXX")));
    if (!setupDir->isValid()) {
        // The text is copied first because the reset destroys the object it comes from.
        const QString why = setupDir->errorString();
        setupDir.reset();
        failure = otherErrorMessage(QStringLiteral("The temporary folder cannot be created: ") + why);
        end();
        return;
    }
    setupFile = std::make_unique<QFile>(setupDir->filePath(setupProgramFileName));
    if (!setupFile->open(QIODevice::WriteOnly)) {
        const QString why = setupFile->errorString();
        discardSetupProgram();
        failure = otherErrorMessage(why);
        end();
        return;
    }
    setStage(Stage::SetupProgram);
    // A copy, so the longer deadline applies to this download alone and the signature is fetched
    // under the ordinary one.
    DownloadPolicy setupPolicy = options.policy;
    setupPolicy.deadlineMs = options.setupDeadlineMs;
    download(setupUrl, setupFile.get(), options.setupSizeLimit, setupPolicy, &UpdateCheck::onSetupProgram);
}

void UpdateCheck::onSetupProgram()
{
    HttpDownload* done = takeFinishedDownload();
    // Closing writes out what is still buffered; the signature check later reopens the file by its
    // path and must find it whole.
    setupFile->close();
    if (done->status() != HttpDownload::Status::Done) {
        discardSetupProgram();
        endWithDownloadFailure(done->status(), done->errorText());
        return;
    }
    signatureText.clear();
    signatureBuffer.setBuffer(&signatureText);
    signatureBuffer.open(QIODevice::WriteOnly);
    setStage(Stage::Signature);
    download(setupUrl + QStringLiteral(".sig"), &signatureBuffer, signatureSizeLimit, options.policy,
             &UpdateCheck::onSignature);
}

void UpdateCheck::onSignature()
{
    HttpDownload* done = takeFinishedDownload();
    signatureBuffer.close();
    // An HTTP error here is taken to mean that no signature exists. It is told as a notice, so
    // failed() stays false, unlike the other download failures below.
    if (done->status() == HttpDownload::Status::HttpError) {
        discardSetupProgram();
        emit noticeShown(QStringLiteral("The downloaded set-up program was deleted: it has no signature."));
        end();
        return;
    }
    if (done->status() != HttpDownload::Status::Done) {
        discardSetupProgram();
        endWithDownloadFailure(done->status(), done->errorText());
        return;
    }
    // Signed with its version: an older signed program cannot pass for this one.
    if (!verifySetupFileSignature(publicKey, setupFile->fileName(), setupVersion, signatureText)) {
        discardSetupProgram();
        emit noticeShown(QStringLiteral("The downloaded set-up program was deleted: its signature does not verify."));
        end();
        return;
    }
    // The desktop decides how to open it; the program never runs it itself.
    emit setupProgramVerified(setupFile->fileName());
    // The folder is kept on this path, since the receiver of the signal still needs the program;
    // it goes when this object is destroyed.
    end();
}

void UpdateCheck::discardSetupProgram()
{
    // The file is closed before its folder is removed, because Windows does not delete an open
    // file. Either pointer may already be empty.
    setupFile.reset();
    setupDir.reset();
}

void UpdateCheck::end()
{
    // The stage is Done before finished() is emitted, so listeners find the check closed.
    setStage(Stage::Done);
    emit finished();
}
