// The settings file as lines: the program's group read as QSettings writes it, a line that cannot be
// read kept apart from its neighbours, writes that change only the program's own lines, and the
// store's word on what it ignored.
#include "platform/settings/Settings.h"
#include "platform/settings/SettingsStore.h"
#include "platform/settings/SettingsText.h"
#include "support/FifoGuard.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <optional>
#include <string>

namespace {

// Feeds SettingsText raw file bytes and checks the values it finds, the lines it reports as
// unreadable and the bytes it gives back after a change, with QSettings as the judge of the format
// in both directions. SettingsStore is then tried on real files, for the message about what it
// ignored and for leaving alone a path it cannot use. The store finds its file through the path
// set on QSettings, so the fixture has to set that before a store is made. This group is the one
// whose lines count as the program's own.
const QString group = QStringLiteral("Initialisation/KelveRavazeru");

// Parses the bytes afresh on each call. An empty optional means that the name is absent, which
// differs from a value that is there but empty.
std::optional<SettingsText::Value> valueIn(const char* file, const char* name)
{
    return SettingsText(file, group).value(QString::fromLatin1(name));
}

// The settings of a test of its own, in a temporary folder.
class SettingsFolder : public ::testing::Test {
protected:
    // The path is a setting of the whole process, so it is set anew for each test's folder;
    // without it the tests would read and overwrite the settings of the user who runs them.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
    }
    // QSettings puts a user's ini file at organisation/application.ini below the path set above,
    // so this must match the two names given to QSettings in the tests.
    QString file() const { return folder.filePath(QStringLiteral("Norvane/Pelorix.ini")); }
    // The file is opened without text mode, so carriage returns and a byte-order mark reach the
    // disk as given. Earlier content is replaced.
    void writeFile(const std::string& bytes)
    {
        QDir().mkpath(QFileInfo(file()).absolutePath());
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    // A file that cannot be opened reads as no bytes at all.
    std::string fileBytes() const
    {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }

    // Deletes itself and its contents along with the fixture, so no settings carry over to the
    // next test.
    QTemporaryDir folder;
};

} // namespace

TEST(SettingsText, ReadsTheGroupInEveryFormQSettingsReadsAndNoOtherGroup)
{
    struct Case {
        const char* file;
        const char* name;
        const char* expected; // nullptr: absent
        // False for a value that was found but is damaged, such as one with an unclosed quote.
        // Rows with an absent name stop before it is looked at.
        bool readable;
    };
    // A backslash in a key separates groups and [General] stands for no group, so the first four
    // rows all spell the same setting. Of a name given twice the last value wins, 13 over 12, and
    // a section name must match in case. In the escapes, \x41 is hexadecimal and \101 octal for
    // the letter A, and the unknown \q is dropped, so x\x41y\101\q reads as xAyA.
    const Case cases[] = {
        {"[Initialisation]\nKelveRavazeru\\Top=12\n", "Top", "12", true},
        {"[Initialisation/KelveRavazeru]\nTop=12\n", "Top", "12", true},
        {"[Initialisation\\KelveRavazeru]\nTop = 12 \n", "Top", "12", true},
        {"[General]\nInitialisation\\KelveRavazeru\\Top=12\n", "Top", "12", true},
        {"[Initialisation]\r\nKelveRavazeru\\Top=12\r\n", "Top", "12", true},
        {"\xEF\xBB\xBF[Initialisation]\nKelveRavazeru\\Top=12\n", "Top", "12", true},
        {"[Initialisation]\nKelveRavazeru\\Top=12\nKelveRavazeru\\Top=13", "Top", "13", true},
        {"[Initialisation]\nKelveRavazeru\\Top=12 ; a comment\n", "Top", "12", true},
        {"[Initialisation]\nKelveRavazeru\\Left=1\n", "Top", nullptr, true},
        {"[initialisation]\nKelveRavazeru\\Top=12\n", "Top", nullptr, true},
        {"[Initialisation]\nOther\\Top=12\n", "Top", nullptr, true},
        {"[Initialisation]\nKelveRavazeru\\Sub\\Top=12\n", "Top", nullptr, true},
        {"[Other]\nKelveRavazeru\\Top=12\n", "Top", nullptr, true},
        // QSettings would put what follows into a group "Unclosed group": it stays in the group above.
        {"[Initialisation]\n[Unclosed group\nKelveRavazeru\\mapServiceHost=maps.example.com\n", "mapServiceHost",
         "maps.example.com", true},
        {"[Initialisation]\nno equals sign\n=x\nKelveRavazeru\\Top=12\n", "Top", "12", true},
        // An unclosed quote or a backslash at the end does not swallow the next line.
        {"[Initialisation]\nKelveRavazeru\\mapServiceKey=\"abc\nKelveRavazeru\\Top=12\n", "Top", "12", true},
        {"[Initialisation]\nKelveRavazeru\\mapServiceKey=\"abc\nKelveRavazeru\\Top=12\n", "mapServiceKey", "abc",
         false},
        {"[Initialisation]\nKelveRavazeru\\mapServiceKey=abc\\\nKelveRavazeru\\Top=12\n", "mapServiceKey", "abc", false},
        {"[Initialisation]\nKelveRavazeru\\Top=@Variant(\\0\\0\\0\\x7f)\n", "Top", "@Variant(\\0\\0\\0\\x7f)", false},
        {"[Initialisation]\nKelveRavazeru\\Top=@@x\n", "Top", "@x", true},
        {"[Initialisation]\nKelveRavazeru\\Top=a, b ,c\n", "Top", "a,b,c", true},
        {"[Initialisation]\nKelveRavazeru\\Top=\"  a, b  \"\n", "Top", "  a, b  ", true},
        {"[Initialisation]\nKelveRavazeru\\Top=x\\x41y\\101\\q\n", "Top", "xAyA", true},
        {"[Initialisation]\nKelveRavazeru\\Top=\n", "Top", "", true},
        {"[Initialisation]\nKelveRavazeru\\Top=12", "Top", "12", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto value = valueIn(c.file, c.name);
        if (!c.expected) {
            EXPECT_FALSE(value.has_value());
            continue;
        }
        ASSERT_TRUE(value.has_value());
        // For a damaged value only the flag is checked, not the text that was saved from it.
        if (c.readable) {
            EXPECT_EQ(value->text.toStdString(), c.expected);
        }
        EXPECT_EQ(value->readable, c.readable);
    }
}

TEST(SettingsText, NamesTheLinesOfTheGroupsSectionsThatCannotBeRead)
{
    const SettingsText text("; comment\n[Other]\nbroken line\n[Initialisation]\nKelveRavazeru\\Top=1\n"
                            "[Unclosed group\n\n=no name\n# note\n[Initialisation/KelveRavazeru]\nnothing here\n",
                            group);
    const auto unread = text.unreadLines();
    ASSERT_EQ(unread.size(), 3u) << "another group's broken line is not the program's";
    EXPECT_EQ(unread[0].number, 6);
    EXPECT_EQ(unread[0].text, QStringLiteral("[Unclosed group"));
    EXPECT_EQ(unread[1].number, 8);
    EXPECT_EQ(unread[2].number, 11);
}

// Every case sets Top to 7 and Width to 5 and compares the whole file, so a changed line ending,
// comment or blank line anywhere else fails the test.
TEST(SettingsText, AWriteChangesOnlyTheProgramsLines)
{
    struct Case {
        const char* name;
        const char* before;
        const char* after;
    };
    // In the first case "Top = 1 ; old" becomes "Top =7": the text up to the equals sign stays and
    // all after it is replaced, the comment included. Width is new and goes below Left, ahead of
    // the blank line that closes the section, with the file's own \r\n. The unclosed section does
    // not end the group, and Top=99 under [Other] is not touched. A file without a final line
    // break stays so unless a section is added at its end.
    const Case cases[] = {
        {"value in place, the rest byte for byte",
         "; kept\r\n[Other]\r\nKelveRavazeru\\Top=99\r\n[Initialisation]\r\nKelveRavazeru\\Top = 1 ; old\r\n"
         "[Unclosed group\r\nKelveRavazeru\\Left=3\r\n\r\n[Zeta]\r\nz=1\r\n",
         "; kept\r\n[Other]\r\nKelveRavazeru\\Top=99\r\n[Initialisation]\r\nKelveRavazeru\\Top =7\r\n"
         "[Unclosed group\r\nKelveRavazeru\\Left=3\r\nKelveRavazeru\\Width=5\r\n\r\n[Zeta]\r\nz=1\r\n"},
        {"a new value goes to the end of the group's section",
         "[Initialisation]\nOther\\x=1\n\n[Zeta]\nz=1",
         "[Initialisation]\nOther\\x=1\nKelveRavazeru\\Top=7\nKelveRavazeru\\Width=5\n\n[Zeta]\nz=1"},
        {"the group's own section",
         "[Initialisation/KelveRavazeru]\nLeft=2\n",
         "[Initialisation/KelveRavazeru]\nLeft=2\nTop=7\nWidth=5\n"},
        {"no section for it yet",
         "[Zeta]\nz=1",
         "[Zeta]\nz=1\n\n[Initialisation]\nKelveRavazeru\\Top=7\nKelveRavazeru\\Width=5\n"},
        {"an empty file", "", "[Initialisation]\nKelveRavazeru\\Top=7\nKelveRavazeru\\Width=5\n"},
        {"a byte-order mark before the first section",
         "\xEF\xBB\xBF[Initialisation]\nKelveRavazeru\\Top=12\n",
         "\xEF\xBB\xBF[Initialisation]\nKelveRavazeru\\Top=7\nKelveRavazeru\\Width=5\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsText text(c.before, group);
        text.set(QStringLiteral("Top"), QStringLiteral("7"));
        text.set(QStringLiteral("Width"), QStringLiteral("5"));
        EXPECT_EQ(text.bytes(), c.after);
        // Parsed again from the bytes, so the values are shown to survive in the file and not just
        // in the object that set them.
        const SettingsText again(text.bytes(), group);
        EXPECT_EQ(again.value(QStringLiteral("Top"))->text, QStringLiteral("7"));
        EXPECT_EQ(again.value(QStringLiteral("Width"))->text, QStringLiteral("5"));
    }
}

// Both ways with QSettings: what it wrote reads the same here, and what is written here it reads.
TEST_F(SettingsFolder, ValuesReadAndWriteAsQSettingsDoes)
{
    // These are texts that the format could mistake for its own signs: separators, outer blanks,
    // quotes, a leading @ and comment signs. The character 1 followed by "beef" is the subtle one,
    // as those letters are hex digits too and an escape such as \x1 would run on into them. The
    // globe lies beyond 16 bits and takes two QChars.
    const QString values[] = {
        QStringLiteral("plain"),
        QStringLiteral("a,b;c=d"),
        QStringLiteral("  padded\t"),
        QStringLiteral("say \"hi\" \\ back"),
        QStringLiteral("@at"),
        QStringLiteral("#hash ;semi"),
        QStringLiteral("line\nbreak\ttab\r"),
        QString(QChar(1)) + QStringLiteral("beef") + QChar(31),
        QStringLiteral("\u00e9t\u00e9 \u263a \U0001F30D"),
        QStringLiteral("https://a.example/x?y=1&z=2"),
        QStringLiteral("$0000A5FF"),
        QString(),
    };
    for (const QString& value : values) {
        SCOPED_TRACE(value.toStdString());
        QFile::remove(file());
        {
            // The block closes before the file is read, because the destructor of QSettings writes
            // out what is still pending.
            QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Norvane"),
                               QStringLiteral("Pelorix"));
            settings.setValue(group + QStringLiteral("/Name"), value);
        }
        const auto read = SettingsText(fileBytes(), group).value(QStringLiteral("Name"));
        ASSERT_TRUE(read.has_value());
        EXPECT_TRUE(read->readable);
        EXPECT_EQ(read->text, value);

        // Starts from no bytes, so the file that QSettings reads next holds nothing but what
        // SettingsText wrote.
        SettingsText text(std::string(), group);
        text.set(QStringLiteral("Name"), value);
        writeFile(text.bytes());
        const QSettings settings(file(), QSettings::IniFormat);
        EXPECT_EQ(settings.value(group + QStringLiteral("/Name")).toString(), value) << text.bytes();
    }
    // Names with blanks and letters beyond ASCII are spelt as QSettings spells them.
    const QString oddName = QStringLiteral("Odd name \u00e9t\u00e9 \u263a");
    QFile::remove(file());
    {
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Norvane"), QStringLiteral("Pelorix"));
        settings.setValue(group + QLatin1Char('/') + oddName, QStringLiteral("1"));
    }
    EXPECT_EQ(SettingsText(fileBytes(), group).value(oddName)->text, QStringLiteral("1")) << fileBytes();
    SettingsText text(std::string(), group);
    // Of another length: QSettings keeps what it read of a file whose size and time stay the same.
    text.set(oddName, QStringLiteral("22"));
    writeFile(text.bytes());
    EXPECT_EQ(QSettings(file(), QSettings::IniFormat).value(group + QLatin1Char('/') + oddName).toString(),
              QStringLiteral("22"))
        << text.bytes();
}

TEST_F(SettingsFolder, TheStoreSaysOnceWhatItIgnored)
{
    writeFile("[Initialisation]\nKelveRavazeru\\Top=abc\nKelveRavazeru\\Left=30\n[Unclosed group\n"
              "KelveRavazeru\\mapServiceKey=\"secret\nKelveRavazeru\\Width=99999999999\n"
              "KelveRavazeru\\mapServiceKey other-secret\n");
    const SettingsStore store;
    std::int32_t number = 0;
    EXPECT_EQ(store.readInt(QStringLiteral("Top"), number), SettingsStore::Read::Bad);
    EXPECT_EQ(store.readInt(QStringLiteral("Left"), number), SettingsStore::Read::Ok);
    EXPECT_EQ(number, 30);
    EXPECT_EQ(store.readInt(QStringLiteral("Width"), number), SettingsStore::Read::Bad);
    // Adds a name to the ignored ones without a failed read, here for a value that is not even in
    // the file.
    store.refuse(QStringLiteral("ColorBV"));
    // The message depends on the calls made before it: Top, Width and ColorBV stand in the order
    // they were turned down. The damaged mapServiceKey and the two lines appear although nothing
    // has asked the store for them.
    EXPECT_EQ(store.ignoredMessage(),
              QStringLiteral("Some settings in %1 could not be read and were ignored: the values of Top, Width, "
                             "ColorBV and mapServiceKey, and lines 4 and 7. The program uses its defaults for them.")
                  .arg(file()));
    EXPECT_FALSE(store.ignoredMessage().contains(QStringLiteral("secret")));
    EXPECT_EQ(settingText(QStringLiteral("mapServiceKey")), QString()) << "an unreadable value is none";

    // Of a line it could not read, the message says its number and the name before "=" alone: the
    // line may be the access key wrapped onto a line of its own.
    struct Line {
        const char* text;
        const char* said;
    };
    const Line lines[] = {
        {"AIzaSyWrappedKeyPart0123456789abcdefgh", "line 3"},
        {"AIzaSy Wrapped Key Part", "line 3"},
        {"KelveRavazeru\\mapServiceKey AIzaSyKeyPart", "line 3"},
        {"=AIzaSyKeyPart", "line 3"},
        {"[Unclosed group", "line 3"},
        {"[Sect=AIzaSyKeyPart", "line 3 (\"[Sect\")"},
        {"[A section name far longer than forty letters=AIzaSy", "line 3 (\"[A section name far longer than forty...\")"},
        // A key pasted straight after its name: no name is shown past "mapServiceKey".
        {"KelveRavazeru\\mapServiceKeyAIzaSyPasted=\"x", "the value of mapServiceKey[...]"},
        {"KelveRavazeru\\MAPSERVICEKEYAIzaSyPasted=\"x", "the value of MAPSERVICEKEY[...]"},
        {"[KelveRavazeru\\mapServiceKeyAIzaSyPasted=x", "line 3 (\"[KelveRavazeru\\mapServiceKey[...]\")"},
        {"KelveRavazeru\\mapServiceKey=\"AIzaSyUnclosed", "the value of mapServiceKey"},
    };
    for (const Line& line : lines) {
        SCOPED_TRACE(line.text);
        writeFile(std::string("[Initialisation]\nKelveRavazeru\\Top=12\n") + line.text + "\n");
        const QString message = SettingsStore().ignoredMessage();
        EXPECT_EQ(message, QStringLiteral("Some settings in %1 could not be read and were ignored: %2. The program uses "
                                          "its defaults for them.")
                               .arg(file(), QString::fromLatin1(line.said)));
        EXPECT_FALSE(message.contains(QStringLiteral("AIza")));
    }

    // Ten named at most.
    std::string many = "[Initialisation]\n";
    // All twelve values have an unclosed quote, so N0 to N9 are named and N10 and N11 make up the
    // "2 more".
    for (int i = 0; i < 12; ++i)
        many += "KelveRavazeru\\N" + std::to_string(i) + "=\"x\n";
    writeFile(many);
    const QString message = SettingsStore().ignoredMessage();
    EXPECT_TRUE(message.contains(QStringLiteral("the values of N0, N1, N2, N3, N4, N5, N6, N7, N8, N9 and 2 more.")))
        << message.toStdString();

    writeFile("[Initialisation]\nKelveRavazeru\\Top=12\n");
    EXPECT_EQ(SettingsStore().ignoredMessage(), QString());
    QFile::remove(file());
    EXPECT_EQ(SettingsStore().ignoredMessage(), QString()) << "no file is no fault";
}

TEST_F(SettingsFolder, AFileThatCannotBeReadIsNeitherReadNorReplaced)
{
    enum class Kind { Folder, Pipe, Large };
    struct Case {
        const char* name;
        Kind kind;
        const char* reason;
    };
    const Case cases[] = {
        {"a folder at its path", Kind::Folder, "It is not a file."},
        {"a named pipe at its path", Kind::Pipe, "It is not a file."},
        {"a file too large to be settings", Kind::Large, "It is larger than 1 MB."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The path may still hold what the previous case put there. QFile::remove does not delete
        // a folder, so the folder case needs the recursive removal.
        QFile::remove(file());
        QDir(file()).removeRecursively();
        // Declared outside the branch so that the guard lasts until the end of the round, when it
        // is asked whether the store waited.
        std::optional<faults::FifoGuard> pipe;
        if (c.kind == Kind::Pipe) {
            QDir().mkpath(QFileInfo(file()).absolutePath());
            pipe.emplace(file());
            ASSERT_TRUE(pipe->isMade());
        } else if (c.kind == Kind::Folder) {
            ASSERT_TRUE(QDir().mkpath(file()));
            // Others may read this folder, so a change that narrowed access to the owner would
            // show when the permissions are compared at the end. The owner keeps write access,
            // without which the folder could not be emptied.
            ASSERT_TRUE(QFile::setPermissions(file(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                          QFileDevice::ExeOther));
        } else {
            // 2 << 20 is 2,097,152 bytes of comment signs, about twice the limit. The file opens
            // with a sound Top=12, so only its size can be the reason for turning it down.
            writeFile("[Initialisation]\nKelveRavazeru\\Top=12\n" + std::string(2 << 20, ';'));
        }
        const qint64 sizeBefore = QFileInfo(file()).size();
        const QFile::Permissions modeBefore = QFileInfo(file()).permissions();
        restrictSettingsFile();
        SettingsStore store;
        EXPECT_EQ(store.ignoredMessage(),
                  QStringLiteral("The settings file %1 could not be read. %2 The program starts with its defaults "
                                 "and leaves the file as it is.")
                      .arg(file(), QString::fromLatin1(c.reason)));
        std::int32_t top = 0;
        // Absent and not Bad, even for the large file that does contain Top: nothing from a
        // refused file may reach the program.
        EXPECT_EQ(store.readInt(QStringLiteral("Top"), top), SettingsStore::Read::Absent);
        store.writeInt(QStringLiteral("Top"), 7);
        // The write itself reports nothing; the refusal comes out here, and errorReason then gives
        // the same cause as the message at the start.
        EXPECT_FALSE(store.sync());
        EXPECT_TRUE(store.errorReason().contains(QString::fromLatin1(c.reason))) << store.errorReason().toStdString();
        const QFileInfo after(file());
        EXPECT_EQ(after.isDir(), c.kind == Kind::Folder);
        // A pipe is neither a folder nor a regular file, so for that case this check and the one
        // before it both expect false. A store that had put a new file at the path would fail
        // here.
        EXPECT_EQ(after.isFile(), c.kind == Kind::Large);
        EXPECT_EQ(after.size(), sizeBefore);
        if (pipe) {
            EXPECT_FALSE(pipe->released()) << "the store waited on the pipe";
        }
        if (c.kind == Kind::Folder) {
            EXPECT_EQ(after.permissions(), modeBefore) << "the mode change is for a file only";
        }
    }
}
