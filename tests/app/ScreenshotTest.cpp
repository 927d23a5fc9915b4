// The main window with a created grid, drawn to an image.
#include "support/AppFixture.h"
#include "support/ImageChecks.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTest>

TEST_F(AppTest, WindowShowsTheCreatedGridWithItsHeaders)
{
    start();
    main->resize(1000, 700);
    const QImage before = main->grab().toImage();
    createGrid();
    QApplication::processEvents();
    const QImage image = main->grab().toImage();
    if (const QByteArray dir = qgetenv("KELVE_SCREENSHOT_DIR"); !dir.isEmpty())
        image.save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("main_window_grid.png")));

    ASSERT_FALSE(image.isNull());
    EXPECT_NE(image, before) << "creating the grid changes the window";
    int colours = 0;
    QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height() && colours == 0; y += 7)
        for (int x = 0; x < image.width(); x += 7)
            colours += image.pixel(x, y) != first ? 1 : 0;
    EXPECT_GT(colours, 0) << "the window is not one flat colour";

    const QPoint offset = grid()->mapTo(main.get(), QPoint(0, 0));
    // Header cells hold their metre texts; a node cell holds nothing.
    const QRect column50 = grid()->cellRect(2, 0).translated(offset).adjusted(2, 2, -2, -2);
    const QRect row50 = grid()->cellRect(0, 2).translated(offset).adjusted(2, 2, -2, -2);
    const QRect node = grid()->cellRect(3, 3).translated(offset).adjusted(2, 2, -2, -2);
    ASSERT_FALSE(column50.isEmpty());
    EXPECT_GT(darkPixels(image, column50), 5);
    EXPECT_GT(darkPixels(image, row50), 5);
    EXPECT_EQ(darkPixels(image, node), 0);
    // Before, no grid and no tab pages were shown there.
    EXPECT_EQ(darkPixels(before, column50), 0);
}
