#include "app/MainForm.h"

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Kelve Ravazeru"));
    resize(800, 650);
}
