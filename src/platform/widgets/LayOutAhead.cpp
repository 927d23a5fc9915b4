#include "platform/widgets/LayOutAhead.h"

#include <QLayout>
#include <QLineEdit>
#include <QValidator>
#include <QWidget>

void layOutAhead(QWidget* root)
{
    // Polished first, so that the sizes measured are those of the style and fonts it shows with.
    root->ensurePolished();
    if (QLayout* layout = root->layout())
        layout->activate();
    for (QWidget* child : root->findChildren<QWidget*>()) {
        if (QLayout* layout = child->layout())
            layout->activate();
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
