// A hidden tree laid out ahead stays hidden and, once shown, stands exactly as one that was not:
// at the size it is shown at, not the one it had while hidden, with texts changed meanwhile.
#include "platform/widgets/LayOutAhead.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <QWidget>

#include <vector>

namespace {

// Where the tree stands: in a panel of the window, as the survey's tabs stand in the main
// window's central widget, or right in the window.
enum class Place { InPanel, InWindow };

struct Form {
    QWidget window;
    QWidget* hidden = nullptr;
    std::vector<QWidget*> parts;

    explicit Form(Place place)
    {
        QWidget* holder = &window;
        if (place == Place::InPanel) {
            auto* windowLayout = new QVBoxLayout(&window);
            windowLayout->setContentsMargins(0, 0, 0, 0);
            holder = new QWidget(&window);
            windowLayout->addWidget(holder);
        }
        auto* outer = new QVBoxLayout(holder);
        hidden = new QWidget(holder);
        outer->addWidget(hidden);
        auto* grid = new QGridLayout(hidden);
        const char* texts[] = {"Receivers", "Current dipoles with a longer caption", "K", "Pseudo-depth"};
        for (int row = 0; row < 4; ++row) {
            auto* label = new QLabel(QString::fromLatin1(texts[row]), hidden);
            label->setWordWrap(row == 1);
            auto* field = new QLineEdit(hidden);
            const QRegularExpression digits(QStringLiteral("[0-9]{0,3}"));
            field->setValidator(new QRegularExpressionValidator(digits, field));
            field->setText(QStringLiteral("12"));
            field->setCursorPosition(1);
            grid->addWidget(label, row, 0);
            grid->addWidget(field, row, 1);
            parts.push_back(label);
            parts.push_back(field);
        }
        // A panel of its own inside, with a layout of its own.
        auto* panel = new QWidget(hidden);
        auto* inner = new QVBoxLayout(panel);
        auto* note = new QLabel(QStringLiteral("Grid"), panel);
        inner->addWidget(note);
        grid->addWidget(panel, 4, 0, 1, 2);
        parts.push_back(panel);
        parts.push_back(note);
        hidden->hide();
        window.resize(300, 200);
        window.show();
        QApplication::processEvents();
    }
};

TEST(LayOutAheadTest, AHiddenTreeLaidOutAheadShowsAsOneThatWasNot)
{
    for (const Place place : {Place::InPanel, Place::InWindow}) {
        SCOPED_TRACE(place == Place::InPanel ? "in a panel" : "in the window");
        Form ahead(place);
        Form plain(place);
        layOutAhead(ahead.hidden);
        EXPECT_TRUE(ahead.hidden->isHidden());
        EXPECT_FALSE(ahead.parts.front()->isVisible());
        // Its fields' patterns compiled, their texts untouched.
        for (std::size_t i = 1; i < 8; i += 2) {
            const auto* field = static_cast<QLineEdit*>(ahead.parts[i]);
            EXPECT_EQ(field->text(), QStringLiteral("12"));
            EXPECT_EQ(field->cursorPosition(), 1);
        }

        // Changed after the layout ahead: the window's size and a caption.
        for (Form* form : {&ahead, &plain}) {
            form->window.resize(520, 340);
            static_cast<QLabel*>(form->parts[0])->setText(QStringLiteral("Receivers on the whole grid"));
            form->hidden->show();
            QApplication::processEvents();
        }
        EXPECT_EQ(ahead.hidden->geometry(), plain.hidden->geometry());
        for (std::size_t i = 0; i < ahead.parts.size(); ++i)
            EXPECT_EQ(ahead.parts[i]->geometry(), plain.parts[i]->geometry()) << "part " << i;
        // The longer caption got the room it needs.
        EXPECT_GE(ahead.parts[0]->width(), ahead.parts[0]->sizeHint().width());
    }
}

// Counts the paints a widget gets.
struct PaintCount : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST(LayOutAheadTest, AHiddenTreeLaidOutAheadIsNeitherPaintedNorFeltByTheWindow)
{
    for (const Place place : {Place::InPanel, Place::InWindow}) {
        SCOPED_TRACE(place == Place::InPanel ? "in a panel" : "in the window");
        // Larger than the window: shown for good, it would make the window grow.
        Form form(place);
        form.hidden->setMinimumSize(700, 500);
        const QSize before = form.window.size();
        PaintCount counter;
        form.hidden->installEventFilter(&counter);
        for (QWidget* part : form.parts)
            part->installEventFilter(&counter);
        layOutAhead(form.hidden);
        QApplication::processEvents();
        EXPECT_TRUE(form.hidden->isHidden());
        EXPECT_EQ(counter.paints, 0);
        EXPECT_EQ(form.window.size(), before);
        // Its least size still holds once it is shown.
        form.hidden->show();
        QApplication::processEvents();
        EXPECT_GE(form.hidden->width(), 700);
        EXPECT_GE(form.hidden->height(), 500);
    }
}

} // namespace
