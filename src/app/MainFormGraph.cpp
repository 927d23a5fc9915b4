// The View report point Graph tab of the main window: its page, refresh and zoom by the wheel.
#include "app/MainForm.h"

#include "ui_MainForm.h"
#include "view/GraphPage.h"

#include <QVBoxLayout>

void TMainForm::setupGraphPage()
{
    auto* layout = new QVBoxLayout(ui->ViewGraphTbs);
    layout->setContentsMargins(0, 0, 0, 0);
    graphPage = new GraphPage(ui->ViewGraphTbs);
    layout->addWidget(graphPage);
    graphPage->setSurvey(&survey->grid(), &survey->target());
    connect(graphPage, &GraphPage::wheelTurned, this, [this](int delta) { FormMouseWheel(delta); });
}

void TMainForm::FormMouseWheel(int wheelDelta)
{
    if (ui->PageControl1->currentWidget() != ui->ViewGraphTbs)
        return;
    if (wheelDelta < 0)
        graphPage->zoomOut();
    else
        graphPage->zoomIn();
}
