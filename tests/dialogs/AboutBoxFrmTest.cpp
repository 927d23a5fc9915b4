// The about box: captions, links and geometry.
#include "dialogs/AboutBoxFrm.h"

#include "DialogSettings.h"
#include "support/ElidedTexts.h"
#include "support/ScriptedPrompt.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <stdexcept>

namespace {

// Opens the about box on version blocks made by hand and reads its widgets back by their object
// names. The box gets its block from a reader function passed to the constructor, which lets a
// test hand in any block or a reader that throws. Link addresses come from the settings, which the
// tests fill before they build the box. The scripted prompt stands between the box and the
// desktop: it collects messages and opened addresses, so nothing leaves the test.
const QString supportPage = QStringLiteral("https://support.example.invalid/Support/support.html");
const QString webSite = QStringLiteral("https://www.example.invalid/");

// Packs the four numbers as two 32-bit words, the first of each pair in the high half: 2, 5, 1, 7
// gives 0x00020005 and 0x00010007.
VersionBlock block(std::uint16_t major, std::uint16_t minor, std::uint16_t release, std::uint16_t build)
{
    VersionBlock b;
    b.hasFixedPart = true;
    b.fileVersionMS = (std::uint32_t(major) << 16) | minor;
    b.fileVersionLS = (std::uint32_t(release) << 16) | build;
    // The low half of a translation comes first in the key of its values, so 0x04E40409 goes with
    // "040904E4". A value set under a key without a matching translation would not belong to this
    // block's list.
    b.translations = {0x04E40409u};
    return b;
}

VersionBlock withComments(const std::string& comments)
{
    VersionBlock b = block(1, 0, 0, 0);
    // The key must match the one translation that block() enters.
    b.setValue("040904E4", "Comments", comments);
    return b;
}

class AboutBoxTest : public ::testing::Test {
protected:
    // The reader holds its own copy of the block, so it does not depend on the caller's variable.
    std::unique_ptr<TAboutBoxFrm> open(VersionBlock b)
    {
        return std::make_unique<TAboutBoxFrm>(nullptr, prompt, [b] { return b; });
    }

    // A label that is not found gives a text that no caption has, so the comparison fails with a
    // readable message instead of a null pointer being used.
    static QString text(const TAboutBoxFrm& box, const char* name)
    {
        const auto* l = box.findChild<QLabel*>(QString::fromLatin1(name));
        return l ? l->text() : QStringLiteral("<missing>");
    }

    // Splitting an empty text would give one empty line, so an empty memo is turned into an empty
    // list. That keeps "no comment" apart from a comment with an empty line.
    static QStringList memoLines(const TAboutBoxFrm& box)
    {
        const QString t = box.findChild<QPlainTextEdit*>(QStringLiteral("commentsMemo"))->toPlainText();
        return t.isEmpty() ? QStringList() : t.split(QLatin1Char('\n'));
    }

    // The point counts from the widget's own top left corner.
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(2, 2)); }

    // Settings and prompt are built with the fixture for each test.
    // LinksWithoutAWebAddressAreDisabled depends on no support address being set from elsewhere.
    DialogSettings settings;
    ScriptedPrompt prompt;
};

TEST_F(AboutBoxTest, WindowAndControls)
{
    const auto box = open(block(1, 0, 0, 0));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(box->size(), QSize(506, 295));
    // Equal minimum and maximum sizes are what fixes the size of a Qt window.
    EXPECT_EQ(box->minimumSize(), box->maximumSize()) << "not resizable";
    // Qt::CustomizeWindowHint turns off the default title bar hints, so the title has to be asked
    // for again while the buttons stay away.
    const Qt::WindowFlags flags = box->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    for (Qt::WindowType hint : {Qt::WindowCloseButtonHint, Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
                                Qt::WindowMaximizeButtonHint, Qt::WindowContextHelpButtonHint})
        EXPECT_FALSE(flags.testFlag(hint)) << hint;
    EXPECT_TRUE(box->isModal());

    struct Place {
        const char* name;
        QRect rect;
    };
    for (const Place& p : {Place{"panel", {24, 16, 457, 225}}, Place{"ProgramIcon", {16, 24, 135, 150}},
                           Place{"commentsMemo", {192, 80, 249, 65}}, Place{"okButton", {408, 256, 75, 25}}}) {
        const auto* w = box->findChild<QWidget*>(QString::fromLatin1(p.name));
        ASSERT_TRUE(w) << p.name;
        EXPECT_EQ(w->geometry(), p.rect) << p.name;
    }
    // For these only the corner is fixed; their sizes are left open.
    for (const auto& [name, corner] : {std::pair{"Version", QPoint(192, 48)}, std::pair{"ProductName", QPoint(176, 24)},
                                       std::pair{"Copyright", QPoint(192, 64)}, std::pair{"appIcon", QPoint(408, 16)},
                                       std::pair{"contactFormLink", QPoint(248, 158)},
                                       std::pair{"webAddressLink", QPoint(248, 180)}})
        EXPECT_EQ(box->findChild<QWidget*>(QString::fromLatin1(name))->pos(), corner) << name;
    EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("ProgramIcon"))->pixmap().size(), QSize(135, 150));
    EXPECT_TRUE(box->findChild<QLabel*>(QStringLiteral("ProductName"))->font().bold());

    const auto* memo = box->findChild<QPlainTextEdit*>(QStringLiteral("commentsMemo"));
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(memo->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    auto* ok = box->findChild<QPushButton*>(QStringLiteral("okButton"));
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    // exec() does not return until the box is closed, so the click is queued beforehand and runs
    // once the box's own event loop turns.
    QTimer::singleShot(0, ok, [ok] { ok->click(); });
    EXPECT_EQ(box->exec(), QDialog::Accepted);
}

TEST_F(AboutBoxTest, VersionCaptionLeavesOutTheBuild)
{
    // The numbers are padded to two digits but never cut, so 100 keeps its three. The 7 of the
    // build must not show up.
    EXPECT_EQ(text(*open(block(2, 5, 1, 7)), "Version"), QStringLiteral("V02.05.01"));
    EXPECT_EQ(text(*open(block(12, 0, 3, 0)), "Version"), QStringLiteral("V12.00.03"));
    EXPECT_EQ(text(*open(block(100, 1, 1, 0)), "Version"), QStringLiteral("V100.01.01"));
}

TEST_F(AboutBoxTest, CommentLinesKeepEmptyPieces)
{
    const std::pair<std::string, QStringList> cases[] = {
        {"one\ntwo", {"one", "two"}},
        {"one\n\ntwo", {"one", "", "two"}},
        {"one\n", {"one", ""}},
        {"\none", {"", "one"}},
        {"", {}},
    };
    // A line break always starts a new line: "one\n" gives "one" and an empty line, and
    // "one\n\ntwo" gives three lines. Only an empty comment gives none.
    for (const auto& [comments, lines] : cases)
        EXPECT_EQ(memoLines(*open(withComments(comments))), lines) << comments;
}

TEST_F(AboutBoxTest, LaterTranslationWinsTheCaptionsAndMemoListsAll)
{
    VersionBlock b = block(1, 0, 0, 0);
    // The order of this list decides: the second entry overwrites the captions of the first, while
    // its comment lines are added after those already in the memo.
    b.translations = {0x04E40409u, 0x04E40407u};
    b.setValue("040904E4", "ProductName", "First");
    b.setValue("040904E4", "LegalCopyright", "(C) first");
    b.setValue("040904E4", "Comments", "a\nb");
    b.setValue("040704E4", "ProductName", "Second");
    b.setValue("040704E4", "LegalCopyright", "(C) second");
    b.setValue("040704E4", "Comments", "c");
    const auto box = open(b);
    EXPECT_EQ(text(*box, "ProductName"), QStringLiteral("Second"));
    EXPECT_EQ(text(*box, "Copyright"), QStringLiteral("(C) second"));
    EXPECT_EQ(memoLines(*box), (QStringList{"a", "b", "c"}));
}

TEST_F(AboutBoxTest, ProgramBlockOpenedTwiceShowsTheSameLines)
{
    // Without a reader argument the box reads the version data of the running program.
    const auto first = std::make_unique<TAboutBoxFrm>(nullptr, prompt);
    const QStringList lines = memoLines(*first);
    // The program's own comment text may change, so only a minimum number of lines is held.
    EXPECT_GE(lines.size(), 2);
    EXPECT_EQ(text(*first, "ProductName"), QStringLiteral("Kelve Ravazeru"));
    EXPECT_EQ(text(*first, "Version"), formatVersionCaption(readProgramFileVersion()));
    // The first box is still alive here, so lines gathered in anything the two share would show up
    // as doubles.
    const auto second = std::make_unique<TAboutBoxFrm>(nullptr, prompt);
    EXPECT_EQ(memoLines(*second), lines);
}

TEST_F(AboutBoxTest, BlockWithoutValuesKeepsTheDesignCaptions)
{
    VersionBlock empty;
    const auto box = open(empty);
    EXPECT_EQ(text(*box, "Version"), QStringLiteral("V00.00.00"));
    EXPECT_EQ(text(*box, "ProductName"), QStringLiteral("Nom du produit"));
    EXPECT_EQ(text(*box, "Copyright"), QStringLiteral("copyright"));
    EXPECT_TRUE(memoLines(*box).isEmpty());

    // A reader that throws must not break the construction. The error text goes to the prompt, and
    // the version label keeps its design text instead of showing zeros.
    const TAboutBoxFrm failing(nullptr, prompt, []() -> VersionBlock { throw std::runtime_error("unreadable"); });
    // Comparing the whole list also shows that the empty block above caused no message.
    EXPECT_EQ(prompt.messages, std::vector<QString>{QStringLiteral("unreadable")});
    EXPECT_EQ(text(failing, "Version"), QStringLiteral("Version"));
}

TEST_F(AboutBoxTest, LinksOpenTheirAddressesThroughTheShell)
{
    settings.set(QStringLiteral("SupportPageAddress"), supportPage);
    settings.set(QStringLiteral("HomePageAddress"), webSite);
    const auto box = open(block(1, 0, 0, 0));
    auto* contact = box->findChild<QLabel*>(QStringLiteral("contactFormLink"));
    auto* web = box->findChild<QLabel*>(QStringLiteral("webAddressLink"));
    EXPECT_EQ(web->text(), webSite);
    EXPECT_EQ(contact->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(contact->font().underline());
    click(contact);
    click(web);
    click(web);
    // The addresses arrive in the order of the clicks, and a link can be used more than once.
    EXPECT_EQ(prompt.opened, (std::vector<QString>{supportPage, webSite, webSite}));
    // The box was never shown and so counts as hidden; what is really held here is that result()
    // is still 0.
    EXPECT_FALSE(box->isHidden() && box->result() != 0) << "the box stays open";
}

TEST_F(AboutBoxTest, LinksWithoutAWebAddressAreDisabled)
{
    // The two links are disabled for different reasons: the home page has an address that is not a
    // web address, the support page has none set.
    settings.set(QStringLiteral("HomePageAddress"), QStringLiteral("file:///etc/passwd"));
    const auto box = open(block(1, 0, 0, 0));
    auto* contact = box->findChild<QLabel*>(QStringLiteral("contactFormLink"));
    auto* web = box->findChild<QLabel*>(QStringLiteral("webAddressLink"));
    EXPECT_FALSE(contact->isEnabled());
    EXPECT_FALSE(web->isEnabled());
    click(contact);
    click(web);
    EXPECT_TRUE(prompt.opened.empty());
}

TEST_F(AboutBoxTest, NoFieldIsCutOrLeftEmpty)
{
    struct Case {
        const char* name;
        QString support;
        QString web;
        QString webShown;
    };
    // Too long for its label, so this case leaves the shown text open and checks only that nothing
    // looks cut and that the link opens the full address.
    const QString longSite = QStringLiteral("https://www.example.invalid/a/rather/long/path/to/the/home/page.html");
    const Case cases[] = {
        {"both set", supportPage, webSite, webSite},
        {"none set", QString(), QString(), QStringLiteral("not set")},
        {"long address", supportPage, longSite, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both settings are written in each case, so no address remains from the case before, and
        // the box is built afterwards.
        settings.set(QStringLiteral("SupportPageAddress"), c.support);
        settings.set(QStringLiteral("HomePageAddress"), c.web);
        const auto box = open(block(1, 0, 0, 0));
        // The box is shown before anything is measured, so that the checks see the widgets as laid
        // out.
        box->show();
        EXPECT_EQ(elided::labelsAndEdits(*box), QStringList());
        auto* panel = box->findChild<QFrame*>(QStringLiteral("panel"));
        for (const char* name : {"emailLabel", "webLabel", "contactFormLink", "webAddressLink"}) {
            const auto* l = box->findChild<QLabel*>(QString::fromLatin1(name));
            EXPECT_FALSE(l->text().isEmpty()) << name;
            // A label's geometry counts from its parent, which matches the panel's contents
            // rectangle for labels placed directly in the panel.
            EXPECT_TRUE(panel->contentsRect().contains(l->geometry())) << name;
        }
        EXPECT_EQ(text(*box, "contactFormLink"), QStringLiteral("contact form"));
        auto* web = box->findChild<QLabel*>(QStringLiteral("webAddressLink"));
        if (!c.webShown.isEmpty()) {
            EXPECT_EQ(web->text(), c.webShown);
        }
        // With no address set, the tool tip has to name the setting that is missing.
        if (c.web.isEmpty()) {
            EXPECT_TRUE(web->toolTip().contains(QStringLiteral("HomePageAddress")));
        }
        // A shortened address still opens whole.
        prompt.opened.clear();
        click(web);
        EXPECT_EQ(prompt.opened, c.web.isEmpty() ? std::vector<QString>() : std::vector<QString>{c.web});
    }
}

} // namespace
