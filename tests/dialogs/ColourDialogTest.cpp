// The marker-colour dialog: its colours, resets and settings.
#include "support/AppFixture.h"

#include <QFrame>
#include <QPushButton>
#include <QTest>

namespace {

// Works the marker-colour dialog through its buttons and compares the colour members with the
// panels that paint them. Each row of entries() ties a panel, its Edit and Reset buttons and a
// member together by index. Colour values hold blue, green and red from high to low, so 0x0000FF
// is painted as QColor(255, 0, 0). A second group of checks opens two windows at once to show that
// their colours and stored settings stay apart.
QColor panelColour(TChooseColorElectrodeFrm& d, int index)
{
    return d.colourPanel(index)->palette().color(QPalette::Window);
}

} // namespace

TEST_F(AppTest, ColourDialogEditsResetsAndPaintsItsPanels)
{
    start(false);
    ASSERT_EQ(colours->windowTitle(), QStringLiteral("Choose color electrode"));
    std::vector<ColourValue> starts;
    std::optional<ColourValue> answer = 0x0000FF;
    // Takes the place of the colour chooser: it notes the colour it was opened with and returns
    // the prepared answer, where an empty one means cancelled.
    colours->chooseColour = [&](ColourValue start) {
        starts.push_back(start);
        return answer;
    };
    colours->show();
    EXPECT_EQ(panelColour(*colours, 7), QColor(255, 165, 0)) << "shown panels paint the members";

    QTest::mouseClick(colours->editButton(0), Qt::LeftButton);
    EXPECT_EQ(colours->colorV, 0x0000FF);
    EXPECT_EQ(panelColour(*colours, 0), QColor(255, 0, 0));
    answer.reset();
    QTest::mouseClick(colours->editButton(4), Qt::LeftButton);
    EXPECT_EQ(colours->borderColorI, 0x0000FF) << "cancelled: unchanged";
    // The first start is 0x000000 although the default of row 0 is 0xFFFFFF, so the chooser does
    // not open at the row's own colour.
    EXPECT_EQ(starts, (std::vector<ColourValue>{0x000000, 0x0000FF})) << "opens at the colour last returned";

    // Every row's Reset gives back its own default only.
    for (const auto& e : TChooseColorElectrodeFrm::entries())
        (*colours).*e.member = 0x123456;
    // Listed in the order of entries(). 42495 is 0x00A5FF, the QColor(255, 165, 0) seen on panel 7
    // above.
    const ColourValue defaults[9] = {0xFFFFFF, 0x800000, 0x800000, 0xFFFFFF, 0x0000FF,
                                     0x0000FF, 0xFFFFFF, 42495,    0x0000FF};
    for (int i = 0; i < 9; ++i) {
        QTest::mouseClick(colours->resetButton(i), Qt::LeftButton);
        EXPECT_EQ((*colours).*TChooseColorElectrodeFrm::entries()[i].member, defaults[i]) << i;
        // The rows before this one are already reset, so the next row is the one that shows
        // whether a button reaches too far. The last row has no next.
        if (i + 1 < 9) {
            EXPECT_EQ((*colours).*TChooseColorElectrodeFrm::entries()[i + 1].member, 0x123456) << i;
        }
    }
    for (const auto& e : TChooseColorElectrodeFrm::entries())
        (*colours).*e.member = 0x123456;
    QTest::mouseClick(colours->resetAllButton(), Qt::LeftButton);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ((*colours).*TChooseColorElectrodeFrm::entries()[i].member, defaults[i]) << i;
    EXPECT_EQ(panelColour(*colours, 1), QColor(0, 0, 128));

    QTest::mouseClick(colours->okButton(), Qt::LeftButton);
    EXPECT_EQ(colours->result(), QDialog::Accepted);
}

// Each window keeps the colour dialog it owns: a second window, made and gone, changes nothing of
// the first one's colours or of what the first one stores.
TEST_F(AppTest, EachWindowKeepsItsOwnMarkerColours)
{
    start(false);
    colours->borderColorV = 0x123456;
    {
        // The inner block ends the second window while the first is still open, so anything it
        // stores or shares on closing would show in the checks below.
        TMainForm second;
        EXPECT_NE(&second.colourDialog(), colours);
        // The first window's change has not been stored yet, so the second still finds the
        // default.
        EXPECT_EQ(second.colourDialog().borderColorV, 0x800000) << "read from the settings, not taken over";
        second.colourDialog().borderColorV = 0x00FF00;
    }
    EXPECT_EQ(colours->borderColorV, 0x123456);
    // Closing the first window writes its colours, so this has to come before the file is read.
    // The value is stored as "$" and eight hex digits: 0x123456 becomes $00123456.
    stop();
    QSettings s(settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(s.value(QStringLiteral("Initialisation/KelveRavazeru/ColorBV")).toString(), QStringLiteral("$00123456"));
}
