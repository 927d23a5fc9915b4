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

#include <csignal>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <spawn.h>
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
    const QString folder = dir.filePath(QStringLiteral("shared"));
    putImage(folder, oldSet);
    // The first program stops in the middle of its commit: after its files were named and the old
    // ones kept, and the first of them replaced.
    const pid_t first = startSave(folder, 1, cutAfter("KELVE_STOP_AFTER", replaced, true));
    const int stopped = waitFor(first, WUNTRACED);
    ASSERT_TRUE(WIFSTOPPED(stopped)) << stopped;
    const Image during = folderImage(folder);
    ASSERT_TRUE(holdsJournal(folder));

    // The second is refused, says why, and touches nothing.
    const QString errors = dir.filePath(QStringLiteral("second.err"));
    const int second = waitFor(startSave(folder, 0, {}, errors));
    EXPECT_TRUE(WIFEXITED(second) && WEXITSTATUS(second) == 1) << second;
    QFile said(errors);
    ASSERT_TRUE(said.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(said.readAll()).trimmed(),
              QStringLiteral("The survey cannot be saved now: another program is saving into the folder \"%1\". Save "
                             "again when it has finished.")
                  .arg(folder));
    EXPECT_EQ(faults::changes(during, folderImage(folder)), "");
    // An open meanwhile reads the survey file that stands and leaves the save at work alone.
    const OpenOutcome opened = SurveySession().read((folder + QStringLiteral("/Site.tom")).toStdString(),
                                                    OpenKind::SurveyFile);
    EXPECT_TRUE(opened.ready());
    EXPECT_EQ(opened.note.toStdString(), "");
    EXPECT_EQ(faults::changes(during, folderImage(folder)), "");

    // The first goes on and its save is whole, its lock gone with it.
    kill(first, SIGCONT);
    const int done = waitFor(first);
    EXPECT_TRUE(WIFEXITED(done) && WEXITSTATUS(done) == 0) << done;
    EXPECT_EQ(faults::changes(newSet, folderImage(folder)), "");
}
