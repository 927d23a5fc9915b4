// The program's look and its resources.
#include "platform/widgets/AppStyle.h"

#include <QApplication>
#include <QIcon>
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
        // The application takes ownership of the style. When Fusion can't be created, both style
        // and palette stay as they were.
        QApplication::setStyle(style);
        QApplication::setPalette(style->standardPalette());
    }
}

void ensureAppResources()
{
    // A local static is initialised once, so later calls skip the registration.
    static const bool registered = [] {
        registerKelveResources();
        return true;
    }();
    (void)registered;
}

QIcon programIcon()
{
    // The ":/images" paths below resolve only once the resources are registered.
    ensureAppResources();
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/images/icon-%1.png").arg(size), QSize(size, size));
    return icon;
}
