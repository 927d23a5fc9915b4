#include <QApplication>
#include <clocale>

#include "app/MainForm.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Qt takes LC_NUMERIC from the environment; file formats and GeographicLib need the C locale.
    std::setlocale(LC_NUMERIC, "C");
    TMainForm window;
    window.show();
    return app.exec();
}
