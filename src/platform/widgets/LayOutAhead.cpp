#include "platform/widgets/LayOutAhead.h"

#include <QLayout>
#include <QLineEdit>
#include <QValidator>
#include <QWidget>

void layOutAhead(QWidget* root)
{
    const QWidget* parent = root->parentWidget();
    if (root->isHidden() && parent && parent->isVisible()) {
        // Shown and hidden again in one go, with nothing painted between: Qt's first showing of
        // a tree (every child's geometry set, its show events sent, its layouts run) is then done
        // while the program waits. Laying out alone leaves most of that to the showing. Its own
        // least size is set aside meanwhile: the layouts above, run at once by the showing, would
        // otherwise grow the window for a tree that is not shown yet.
        const QSize least = root->minimumSize();
        root->setMinimumSize(1, 1);
        root->setVisible(true);
        root->setVisible(false);
        root->setMinimumSize(least);
    } else {
        // Polished first, so that the sizes measured are those of the style and fonts it shows with.
        root->ensurePolished();
        if (QLayout* layout = root->layout())
            layout->activate();
        for (QWidget* child : root->findChildren<QWidget*>()) {
            if (QLayout* layout = child->layout())
                layout->activate();
        }
    }
    compileTypingAhead(root);
}

void compileTypingAhead(QWidget* root)
{
    // An empty text judged once compiles the pattern, and changes nothing.
    for (const QLineEdit* edit : root->findChildren<QLineEdit*>()) {
        if (const QValidator* validator = edit->validator()) {
            QString none;
            int position = 0;
            validator->validate(none, position);
        }
    }
}
