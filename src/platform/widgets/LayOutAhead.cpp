#include "platform/widgets/LayOutAhead.h"

#include <QLayout>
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
}
