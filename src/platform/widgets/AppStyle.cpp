// The program's look and its resources.
#include "platform/widgets/AppStyle.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

// Outside any namespace, as Q_INIT_RESOURCE needs.
static void registerKelveResources()
{
    Q_INIT_RESOURCE(kelve);
}

void applyLightStyle()
{
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) {
        QApplication::setStyle(style);
        QApplication::setPalette(style->standardPalette());
    }
}

void ensureAppResources()
{
    static const bool registered = [] {
        registerKelveResources();
        return true;
    }();
    (void)registered;
}
