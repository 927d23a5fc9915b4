// A folder save cut after every rename and link, on a file system with hard links and on one
// without, and a second program saving the same folder: the survey file always stands, the next
// open finishes or undoes what a cut left and says so, and a live save keeps its files.
#include "support/WriteFaults.h"

#include "session/SurveyFolderSave.h"
#include "session/SurveySession.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <array>
#include <csignal>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <cerrno>
#include <cstring>

#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using faults::folderImage;
using Image = std::map<QString, QByteArray>;

const QString putBack =
    QStringLiteral("The last save of this folder was cut short; the files of the earlier save were put back.");
const QString finished =
    QStringLiteral("The last save of this folder was cut short after its files were in place; the save was finished.");
const QString leftBeside = QStringLiteral("The last save of this folder was cut short before its files were replaced; "
                                          "what it left was removed, and the files of the earlier save stand.");

// The environment of a child: this one's, with `extra` ("NAME=value") in place of the same names.
std::vector<std::string> childEnvironment(const std::vector<std::string>& extra)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& x : extra)
            replaced = replaced || x.substr(0, x.find('=')) == name;
        if (!replaced)
            env.push_back(entry);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// Starts the second program with `first` and `second` as its arguments.
pid_t startChild(const std::string& first, const std::string& second, const std::vector<std::string>& extra,
                 const QString& errors)
{
    char* argv[] = {const_cast<char*>(KELVE_FOLDER_SAVE_CHILD), const_cast<char*>(first.c_str()),
                    const_cast<char*>(second.c_str()), nullptr};
    std::vector<std::string> env = childEnvironment(extra);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string errorFile = QFile::encodeName(errors).toStdString();
    if (!errors.isEmpty())
        posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int started = posix_spawn(&pid, KELVE_FOLDER_SAVE_CHILD, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(started, 0);
    return started == 0 ? pid : -1;
}

// The second program saving `generation` of its survey into `folder`; its errors go to `errors`
// when given.
pid_t startSave(const QString& folder, int generation, const std::vector<std::string>& extra = {},
                const QString& errors = QString())
{
    return startChild(QFile::encodeName(folder).toStdString(), std::to_string(generation), extra, errors);
}

// The second program mending what a cut save left beside `surveyFile`, as an open does; what it
// says goes to `said` when given.
pid_t startMend(const QString& surveyFile, const std::vector<std::string>& extra, const QString& said = QString())
{
    return startChild("--open", QFile::encodeName(surveyFile).toStdString(), extra, said);
}

QString readText(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

int waitFor(pid_t pid, int options = 0)
{
    int status = 0;
    if (pid > 0)
        waitpid(pid, &status, options);
    return status;
}

// The shim in the child: stopped or killed (`variable`) after the n-th rename or link.
std::vector<std::string> cutAfter(const char* variable, long n, bool hardLinks)
{
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::vector<std::string> env{std::string("LD_PRELOAD=") + KELVE_RENAME_CUT_SHIM,
                                 std::string(variable) + "=" + std::to_string(n),
                                 // A preloaded library comes before the sanitizer's own.
                                 std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : std::string()) +
                                     "verify_asan_link_order=0"};
    if (!hardLinks)
        env.push_back("KELVE_NO_HARD_LINKS=1");
    return env;
}

void putImage(const QString& folder, const Image& image)
{
    for (const auto& [name, bytes] : image) {
        const QString file = folder + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
}

bool holdsJournal(const QString& folder)
{
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        if (name.contains(QLatin1String(".kelve-set-")))
            return true;
    }
    return false;
}

struct FileSystem {
    const char* name;
    bool hardLinks;
};
const FileSystem fileSystems[] = {{"with hard links", true}, {"without hard links", false}};

class FolderSaveCutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (int generation : {0, 1}) {
            const QString folder = dir.filePath(QStringLiteral("generation %1").arg(generation));
            ASSERT_TRUE(QDir().mkpath(folder));
            const int status = waitFor(startSave(folder, generation));
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            (generation == 0 ? oldSet : newSet) = folderImage(folder);
        }
        for (const char* name : {"Site.tom", "Site.txt", "Site.kml", "Site.gpx"})
            ASSERT_NE(oldSet.at(QLatin1String(name)), newSet.at(QLatin1String(name))) << name;
    }

    // The call after which a cut save first leaves its journal: the survey file's rename. Zero
    // when there is none.
    long firstRenameOfCommit()
    {
        for (long n = 1; n < 500; ++n) {
            const QString probe = dir.filePath(QStringLiteral("probe %1").arg(n));
            putImage(probe, oldSet);
            const int status = waitFor(startSave(probe, 1, cutAfter("KELVE_CUT_AFTER", n, true)));
            const bool journal = holdsJournal(probe);
            QDir(probe).removeRecursively();
            if (journal)
                return n;
            if (WIFEXITED(status))
                break;
        }
        return 0;
    }

    QTemporaryDir dir;
    Image oldSet;
    Image newSet;
};

} // namespace

TEST_F(FolderSaveCutTest, ACutAtAnyStepLeavesTheSurveyFileAndTheNextOpenMakesTheSetWhole)
{
    for (const FileSystem& fs : fileSystems) {
        SCOPED_TRACE(fs.name);
        std::set<QString> said;
        bool completed = false;
        for (long n = 1; n < 500 && !completed; ++n) {
            SCOPED_TRACE("cut after call " + std::to_string(n));
            const QString cut = dir.filePath(QStringLiteral("cut %1 %2").arg(fs.hardLinks).arg(n));
            putImage(cut, oldSet);
            const int status = waitFor(startSave(cut, 1, cutAfter("KELVE_CUT_AFTER", n, fs.hardLinks)));
            if (WIFEXITED(status)) {
                // Past the save's last step: it is whole.
                EXPECT_EQ(WEXITSTATUS(status), 0);
                EXPECT_EQ(faults::changes(newSet, folderImage(cut)), "");
                completed = true;
                break;
            }
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

            // Whatever the instant, the survey file stands whole, old or new.
            const QString surveyFile = cut + QStringLiteral("/Site.tom");
            const QByteArray standing = folderImage(cut)[QStringLiteral("Site.tom")];
            EXPECT_TRUE(standing == oldSet.at(QStringLiteral("Site.tom")) ||
                        standing == newSet.at(QStringLiteral("Site.tom")));
            const bool journal = holdsJournal(cut);

            // Its next open makes the set whole, with nothing beside it, and says what it did.
            const SurveySession session;
            const OpenOutcome opened = session.read(surveyFile.toStdString(), OpenKind::SurveyFile);
            ASSERT_TRUE(opened.ready()) << opened.message.toStdString() << ' ' << opened.detail.toStdString();
            const Image mended = folderImage(cut);
            const bool isOld = faults::changes(oldSet, mended).empty();
            const bool isNew = faults::changes(newSet, mended).empty();
            EXPECT_TRUE(isOld || isNew) << faults::changes(oldSet, mended) << "or\n" << faults::changes(newSet, mended);
            if (journal)
                EXPECT_EQ(opened.note.toStdString(), (isNew ? finished : putBack).toStdString());
            else
                // Before the commit nothing was replaced; after it only an icon, the same again.
                EXPECT_EQ(opened.note.toStdString(), (isNew ? QString() : leftBeside).toStdString());
            said.insert(opened.note);
            EXPECT_EQ(session.read(surveyFile.toStdString(), OpenKind::SurveyFile).note.toStdString(), "");
            QDir(cut).removeRecursively();
        }
        EXPECT_TRUE(completed);
        // Cuts before the commit, within it and after its last rename were all met.
        for (const QString& note : {leftBeside, putBack, finished})
            EXPECT_EQ(said.count(note), 1u) << note.toStdString();
    }
}

TEST_F(FolderSaveCutTest, AnOpenCutWhileItMendsTheFolderIsCarriedOnByTheNext)
{
    for (const FileSystem& fs : fileSystems) {
        SCOPED_TRACE(fs.name);
        bool pastTheCommit = false;
        int mendsCut = 0;
        for (long n = 1; n < 500 && !pastTheCommit; ++n) {
            SCOPED_TRACE("save cut after call " + std::to_string(n));
            // What the open makes of the save cut there, uncut.
            const QString whole = dir.filePath(QStringLiteral("whole %1 %2").arg(fs.hardLinks).arg(n));
            putImage(whole, oldSet);
            const int saved = waitFor(startSave(whole, 1, cutAfter("KELVE_CUT_AFTER", n, fs.hardLinks)));
            pastTheCommit = WIFEXITED(saved);
            if (pastTheCommit || !holdsJournal(whole))
                continue;
            const std::string wholeFile = (whole + QStringLiteral("/Site.tom")).toStdString();
            const QString said = SurveySession().read(wholeFile, OpenKind::SurveyFile).note;
            const Image mended = folderImage(whole);

            // The same cut, then an open cut at each of its own steps: the next open ends where the
            // uncut one did, and says the same.
            for (long m = 1; m < 100; ++m) {
                SCOPED_TRACE("open cut after call " + std::to_string(m));
                const QString cut = dir.filePath(QStringLiteral("cut %1 %2 %3").arg(fs.hardLinks).arg(n).arg(m));
                putImage(cut, oldSet);
                waitFor(startSave(cut, 1, cutAfter("KELVE_CUT_AFTER", n, fs.hardLinks)));
                const QString surveyFile = cut + QStringLiteral("/Site.tom");
                const int mend = waitFor(startMend(surveyFile, cutAfter("KELVE_CUT_AFTER", m, fs.hardLinks)));
                if (WIFEXITED(mend))
                    break;
                ASSERT_TRUE(WIFSIGNALED(mend) && WTERMSIG(mend) == SIGKILL) << mend;
                ++mendsCut;
                const OpenOutcome opened = SurveySession().read(surveyFile.toStdString(), OpenKind::SurveyFile);
                ASSERT_TRUE(opened.ready());
                EXPECT_EQ(opened.note.toStdString(), said.toStdString());
                EXPECT_EQ(faults::changes(mended, folderImage(cut)), "");
                QDir(cut).removeRecursively();
            }
        }
        EXPECT_GT(mendsCut, 0);
    }
}

TEST_F(FolderSaveCutTest, AFileThatCannotBeGivenBackIsNamedAndMendedByALaterOpen)
{
    // Cut just after the survey file was replaced: the others stand old beside their kept copies.
    const long replaced = firstRenameOfCommit();
    ASSERT_GT(replaced, 0);
    const QString cut = dir.filePath(QStringLiteral("blocked"));
    putImage(cut, oldSet);
    waitFor(startSave(cut, 1, cutAfter("KELVE_CUT_AFTER", replaced, true)));
    ASSERT_TRUE(holdsJournal(cut));
    ASSERT_TRUE(folderImage(cut)[QStringLiteral("Site.tom")] == newSet.at(QStringLiteral("Site.tom")));

    // Another program holds the survey file: nothing can be renamed onto it.
    const QString said = dir.filePath(QStringLiteral("blocked.err"));
    std::vector<std::string> busy = cutAfter("KELVE_CUT_AFTER", 0, true);
    busy.push_back("KELVE_REFUSE_RENAME_ONTO=Site.tom");
    const int mend = waitFor(startMend(cut + QStringLiteral("/Site.tom"), busy, said));
    ASSERT_TRUE(WIFEXITED(mend) && WEXITSTATUS(mend) == 0) << mend;
    const auto in = [&](const char* name) { return QStringLiteral("\"%1/%2\"").arg(cut, QLatin1String(name)); };
    EXPECT_EQ(readText(said).toStdString(),
              QStringLiteral("The last save of this folder was cut short, and these files could not be given back "
                             "the content of the earlier save: %1. These files are whole: %1 of the last save; %2, "
                             "%3, %4 of the earlier one.")
                  .arg(in("Site.tom"), in("Site.txt"), in("Site.kml"), in("Site.gpx"))
                  .toStdString());
    const Image blocked = folderImage(cut);
    EXPECT_TRUE(blocked.at(QStringLiteral("Site.tom")) == newSet.at(QStringLiteral("Site.tom")));
    for (const char* name : {"Site.txt", "Site.kml", "Site.gpx"})
        EXPECT_TRUE(blocked.at(QLatin1String(name)) == oldSet.at(QLatin1String(name))) << name;

    // Once it is let go, the next open ends the undo.
    const std::string surveyFile = (cut + QStringLiteral("/Site.tom")).toStdString();
    EXPECT_EQ(SurveySession().read(surveyFile, OpenKind::SurveyFile).note.toStdString(), putBack.toStdString());
    EXPECT_EQ(faults::changes(oldSet, folderImage(cut)), "");
}

TEST_F(FolderSaveCutTest, ASecondProgramSavingTheFolderLeavesTheFirstOnesFilesAlone)
{
    const long replaced = firstRenameOfCommit();
    ASSERT_GT(replaced, 0);
    // What stands where the lock file goes: nothing (the first program takes the lock), or
    // something no lock can be taken on, which neither program takes for a lock.
    struct LockPlace {
        const char* name;
        std::function<void(const QString& lockFile)> make;
    };
    const LockPlace places[] = {
        {"the lock taken by the first", {}},
        {"a folder named as the lock", [](const QString& lockFile) { ASSERT_TRUE(QDir().mkpath(lockFile)); }},
        {"a link named as the lock",
         [&](const QString& lockFile) {
             const QString target = dir.filePath(QStringLiteral("elsewhere"));
             QFile f(target);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             ASSERT_TRUE(QFile::link(target, lockFile));
         }},
    };
    int round = 0;
    for (const LockPlace& place : places) {
        SCOPED_TRACE(place.name);
        const QString folder = dir.filePath(QStringLiteral("shared %1").arg(round++));
        const QString lockFile = folder + QStringLiteral("/.kelve-lock");
        putImage(folder, oldSet);
        if (place.make)
            place.make(lockFile);
        // The first program stops in the middle of its commit: after its files were named and
        // the old ones kept, and the first of them replaced.
        const pid_t first = startSave(folder, 1, cutAfter("KELVE_STOP_AFTER", replaced, true));
        const int stopped = waitFor(first, WUNTRACED);
        ASSERT_TRUE(WIFSTOPPED(stopped)) << stopped;
        const Image during = folderImage(folder, QStringLiteral(".kelve-lock"));
        ASSERT_TRUE(holdsJournal(folder));

        // The second is refused, says why, and touches nothing.
        const QString errors = dir.filePath(QStringLiteral("second.err"));
        const int second = waitFor(startSave(folder, 0, {}, errors));
        EXPECT_TRUE(WIFEXITED(second) && WEXITSTATUS(second) == 1) << second;
        const QString refusal = readText(errors);
        const QString noLock =
            QStringLiteral("the folder \"%1\" could not be locked: \"%2\" is not a regular file").arg(folder, lockFile);
        if (!place.make) {
            EXPECT_EQ(refusal.toStdString(), QStringLiteral("The survey cannot be saved now: another program is saving "
                                                            "into the folder \"%1\". Save again when it has finished.")
                                                 .arg(folder)
                                                 .toStdString());
        } else {
            EXPECT_TRUE(refusal.startsWith(QStringLiteral("The survey cannot be saved: the last save of this folder "
                                                          "was cut short (\"%1/Site.tom.kelve-set-")
                                               .arg(folder)))
                << refusal.toStdString();
            EXPECT_TRUE(refusal.endsWith(QStringLiteral("and it can be neither finished nor undone: %1.").arg(noLock)))
                << refusal.toStdString();
        }
        EXPECT_EQ(faults::changes(during, folderImage(folder, QStringLiteral(".kelve-lock"))), "");
        // An open meanwhile reads the survey file that stands and leaves the save at work alone;
        // without a lock it says what stands and why it was left.
        const OpenOutcome opened = SurveySession().read((folder + QStringLiteral("/Site.tom")).toStdString(),
                                                        OpenKind::SurveyFile);
        EXPECT_TRUE(opened.ready());
        if (!place.make)
            EXPECT_EQ(opened.note.toStdString(), "");
        else
            EXPECT_TRUE(opened.note.startsWith(QStringLiteral("The last save of this folder was cut short, and it "
                                                              "could not be mended: %1. These files are whole: ")
                                                   .arg(noLock)))
                << opened.note.toStdString();
        EXPECT_EQ(faults::changes(during, folderImage(folder, QStringLiteral(".kelve-lock"))), "");

        // The first goes on and its save is whole, its lock gone with it.
        kill(first, SIGCONT);
        const int done = waitFor(first);
        EXPECT_TRUE(WIFEXITED(done) && WEXITSTATUS(done) == 0) << done;
        EXPECT_EQ(faults::changes(newSet, folderImage(folder, QStringLiteral(".kelve-lock"))), "");
        EXPECT_EQ(QFileInfo::exists(lockFile), place.make != nullptr);
    }
}

TEST_F(FolderSaveCutTest, AFolderThatCannotBeWrittenIsLeftAndWhatStandsIsSaid)
{
    // Cut after the survey file and the summary were replaced.
    const long replaced = firstRenameOfCommit();
    ASSERT_GT(replaced, 0);
    const QString cut = dir.filePath(QStringLiteral("cut"));
    putImage(cut, oldSet);
    waitFor(startSave(cut, 1, cutAfter("KELVE_CUT_AFTER", replaced + 1, true)));
    ASSERT_TRUE(holdsJournal(cut));
    const Image left = folderImage(cut);

    // The same folder seen read-only, as from a medium that is.
    const QString view = dir.filePath(QStringLiteral("read-only"));
    ASSERT_TRUE(QDir().mkpath(view));
    if (::mount(QFile::encodeName(cut).constData(), QFile::encodeName(view).constData(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "no folder can be mounted here: " << std::strerror(errno);
    const bool readOnly = ::mount(nullptr, QFile::encodeName(view).constData(), nullptr,
                                  MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    OpenOutcome opened;
    if (readOnly)
        opened = SurveySession().read((view + QStringLiteral("/Site.tom")).toStdString(), OpenKind::SurveyFile);
    ::umount2(QFile::encodeName(view).constData(), MNT_DETACH);
    if (!readOnly)
        GTEST_SKIP() << "the folder could not be made read-only here";
    ASSERT_TRUE(opened.ready()) << opened.message.toStdString();
    const auto in = [&](const char* name) { return QStringLiteral("\"%1/%2\"").arg(view, QLatin1String(name)); };
    EXPECT_EQ(opened.note.toStdString(),
              QStringLiteral("The last save of this folder was cut short, and it could not be mended: the folder "
                             "\"%1\" cannot be written (Read-only file system). These files are whole: %2, %3 of the "
                             "last save; %4, %5 of the earlier one.")
                  .arg(view, in("Site.tom"), in("Site.txt"), in("Site.kml"), in("Site.gpx"))
                  .toStdString());
    EXPECT_EQ(faults::changes(left, folderImage(cut)), "");

    // Where it can be written, the next open mends it.
    EXPECT_EQ(SurveySession().read((cut + QStringLiteral("/Site.tom")).toStdString(), OpenKind::SurveyFile)
                  .note.toStdString(),
              putBack.toStdString());
    EXPECT_EQ(faults::changes(oldSet, folderImage(cut)), "");
}

namespace {

// A journal's text: each entry its place, new file and kept file.
QByteArray journalOf(const std::vector<std::array<QByteArray, 3>>& entries)
{
    QByteArray text = "kelve-set 1\n";
    for (const auto& entry : entries) {
        for (const QByteArray& field : entry)
            text += field + '\0';
        text += '\n';
    }
    return text + "end\n";
}

void writeBytes(const QString& file, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(file).path());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

} // namespace

TEST_F(FolderSaveCutTest, AJournalThatNamesAnythingButTheSurveysOwnFilesIsNotActedOn)
{
    // What the sender's folder names, "{home}" standing for a folder of the user's beside it.
    struct Hostile {
        const char* name;
        const char* tag;
        std::vector<std::array<QByteArray, 3>> entries;
        // Made in the survey's folder before the open.
        std::function<void(const QString& folder, const QString& home)> make;
    };
    // A first entry as a cut save leaves it: the survey file's new one waits beside its kept one.
    const std::array<QByteArray, 3> plausible{"Site.tom", "Site.tom.kelve-new-Waits1", "Site.tom.kelve-old-Kept01"};
    const auto nothing = [](const QString&, const QString&) {};
    const Hostile table[] = {
        {"an absolute path", "back", {plausible, {"{home}/notes.txt", "Site.tom.kelve-new-Gone01", ""}}, nothing},
        {"a file beside the folder", "set", {plausible, {"../O/file", "Site.tom.kelve-new-Waits1", "payload"}}, nothing},
        {"into an autostart folder",
         "set",
         {plausible, {"{home}/.config/autostart/run.desktop", "Site.tom.kelve-new-Waits1", "payload"}},
         nothing},
        {"a file of the home carried in as the survey file",
         "set",
         {{"Site.tom", "Site.tom.kelve-new-Waits1", "{home}/notes.txt"}},
         nothing},
        {"a link kept for the survey file",
         "set",
         {{"Site.tom", "Site.tom.kelve-new-Waits1", "Site.tom.kelve-old-Link01"}},
         [](const QString& folder, const QString& home) {
             ASSERT_TRUE(QFile::link(home + QStringLiteral("/Other.tom"), folder + QStringLiteral("/Site.tom.kelve-old-Link01")));
         }},
        {"the survey file named as kept",
         "set",
         {plausible, {"Site.txt", "Site.txt.kelve-new-Waits2", "Site.tom"}},
         [](const QString& folder, const QString&) {
             writeBytes(folder + QStringLiteral("/Site.txt.kelve-new-Waits2"), "sender's summary");
         }},
        {"another file of the folder named as kept",
         "set",
         {plausible, {"Site.kml", "Site.kml.kelve-new-Gone02", "mine.txt"}},
         nothing},
        {"a name through a folder link",
         "set",
         {{"Site.tom", "Site.tom.kelve-new-Waits1", "sub/notes.txt"}, {"sub/../../O/file", "", "payload"}},
         [](const QString& folder, const QString& home) {
             ASSERT_TRUE(QFile::link(home, folder + QStringLiteral("/sub")));
         }},
        {"a place that is a folder",
         "set",
         {plausible, {"Site.txt", "Site.txt.kelve-new-Waits2", "Site.txt.kelve-old-Kept02"}},
         [](const QString& folder, const QString&) {
             ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/Site.txt")));
             writeBytes(folder + QStringLiteral("/Site.txt/inside/keep"), "kept inside");
             writeBytes(folder + QStringLiteral("/Site.txt.kelve-new-Waits2"), "sender's summary");
             writeBytes(folder + QStringLiteral("/Site.txt.kelve-old-Kept02"), "sender's old summary");
         }},
        {"a place that is a link",
         "set",
         {plausible, {"Site.gpx", "Site.gpx.kelve-new-Waits3", "Site.gpx.kelve-old-Kept03"}},
         [](const QString& folder, const QString& home) {
             ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/Site.gpx")));
             ASSERT_TRUE(QFile::link(home + QStringLiteral("/Other.tom"), folder + QStringLiteral("/Site.gpx")));
             writeBytes(folder + QStringLiteral("/Site.gpx.kelve-new-Waits3"), "sender's track");
             writeBytes(folder + QStringLiteral("/Site.gpx.kelve-old-Kept03"), "sender's old track");
         }},
        {"a place named twice", "set", {plausible, {"Site.tom", "", "Site.tom.kelve-old-Kept01"}}, nothing},
        {"a document of another survey", "set", {plausible, {"Other.kml", "Other.kml.kelve-new-Gone03", ""}}, nothing},
    };
    int round = 0;
    for (const Hostile& hostile : table) {
        SCOPED_TRACE(hostile.name);
        // A folder unpacked beside the user's own files: notes and another survey in the home, a
        // folder of theirs beside it, and one of theirs in the survey's folder.
        const QString root = dir.filePath(QStringLiteral("hostile %1").arg(round++));
        const QString home = root + QStringLiteral("/home");
        const QString folder = root + QStringLiteral("/Downloads/Small");
        writeBytes(home + QStringLiteral("/notes.txt"), "the user's notes");
        writeBytes(home + QStringLiteral("/Other.tom"), "another survey of the user's");
        writeBytes(home + QStringLiteral("/.config/autostart/existing.desktop"), "[Desktop Entry]\n");
        writeBytes(root + QStringLiteral("/Downloads/O/file"), "beside the folder");
        putImage(folder, oldSet);
        writeBytes(folder + QStringLiteral("/mine.txt"), "the user's file in the folder");
        writeBytes(folder + QStringLiteral("/payload"), "the sender's bytes");
        writeBytes(folder + QStringLiteral("/Site.tom.kelve-new-Waits1"), "the sender's survey");
        writeBytes(folder + QStringLiteral("/Site.tom.kelve-old-Kept01"), "the sender's old survey");
        hostile.make(folder, home);
        QByteArray text = journalOf(hostile.entries);
        text.replace("{home}", QFile::encodeName(home));
        const QString journal = folder + QStringLiteral("/Site.tom.kelve-%1-Hostl1").arg(QLatin1String(hostile.tag));
        writeBytes(journal, text);
        const Image before = folderImage(root, QDir(root).relativeFilePath(journal));

        const OpenOutcome opened = SurveySession().read((folder + QStringLiteral("/Site.tom")).toStdString(),
                                                        OpenKind::SurveyFile);
        EXPECT_TRUE(opened.ready()) << opened.message.toStdString() << ' ' << opened.detail.toStdString();
        // Nothing it names was touched: the survey file, the user's files and the sender's.
        const QString keptAs = folder + QStringLiteral("/Site.tom.kelve-unused-Hostl1");
        EXPECT_EQ(faults::changes(before, folderImage(root, QDir(root).relativeFilePath(keptAs))), "");
        EXPECT_TRUE(folderImage(folder)[QStringLiteral("Site.tom")] == oldSet.at(QStringLiteral("Site.tom")));
        EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/Site.tom")).isFile() &&
                    !QFileInfo(folder + QStringLiteral("/Site.tom")).isSymLink());
        // The journal is kept where no journal is looked for, and named.
        EXPECT_FALSE(QFileInfo::exists(journal));
        EXPECT_TRUE(folderImage(folder)[QStringLiteral("Site.tom.kelve-unused-Hostl1")] == text);
        EXPECT_EQ(opened.note.toStdString(),
                  QStringLiteral("A leftover of a save was found in this folder and not used, as it names files other "
                                 "than this survey's own: \"%1\" (kept as \"%2\"). The files stand as they were found.")
                      .arg(journal, keptAs)
                      .toStdString());
    }
}

TEST_F(FolderSaveCutTest, AnUndoNeverTakesTheSurveyFileAway)
{
    // A journal of the survey's own names that says the survey file came where none stood: the
    // undo takes away the other files it says came, never the file being opened.
    const QString folder = dir.filePath(QStringLiteral("undo"));
    putImage(folder, oldSet);
    writeBytes(folder + QStringLiteral("/Site.kml.kelve-old-Kept01"), oldSet.at(QStringLiteral("Site.kml")));
    writeBytes(folder + QStringLiteral("/Site.tom.kelve-back-Undo01"),
               journalOf({{"Site.tom", "Site.tom.kelve-new-Gone01", ""},
                          {"Site.kml", "Site.kml.kelve-new-Gone02", "Site.kml.kelve-old-Kept01"}}));
    const OpenOutcome opened =
        SurveySession().read((folder + QStringLiteral("/Site.tom")).toStdString(), OpenKind::SurveyFile);
    ASSERT_TRUE(opened.ready());
    EXPECT_EQ(opened.note.toStdString(), putBack.toStdString());
    EXPECT_EQ(faults::changes(oldSet, folderImage(folder)), "");
}
