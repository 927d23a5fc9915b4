// The sheets' panels fitted to the width of the tab that holds them.
#include "view/SheetPanels.h"

#include "view/SheetTableModel.h"

#include <QEvent>
#include <QScrollArea>

// Finds one width share for all the sheet panels: the constructor, a viewport resize and each
// model's columnsLaidOut signal lead to fit(), which sums the panel widths at share 1 and share 0
// and hands the same share to every model.
SheetPanels::SheetPanels(QScrollArea* scrollArea, std::vector<SheetTableModel*> sheetModels, QObject* parent)
    : QObject(parent), area(scrollArea), models(std::move(sheetModels))
{
    if (area)
        area->viewport()->installEventFilter(this);
    for (SheetTableModel* m : models)
        connect(m, &SheetTableModel::columnsLaidOut, this, &SheetPanels::fit);
    fit();
}

bool SheetPanels::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && area && watched == area->viewport())
        fit();
    return QObject::eventFilter(watched, event);
}

void SheetPanels::fit()
{
    if (!area || fitting)
        return;
    fitting = true;
    int designed = 0;
    int least = 0;
    for (const SheetTableModel* m : models) {
        designed += m->panelWidthAt(1.0);
        least += m->panelWidthAt(0.0);
    }
    const int room = area->viewport()->width();
    double share = 1.0;
    // With 1000 designed, 600 least and 800 of room the share is 200 / 400 = 0.5; the least >=
    // room case also keeps the divisor above zero.
    if (designed > room)
        share = least >= room ? 0.0 : double(room - least) / double(designed - least);
    for (SheetTableModel* m : models)
        m->setWidthShare(share);
    fitting = false;
}
