// The main window's View Sheet tab: sheet printing, exports and the separator menu.
#include "app/MainForm.h"

#include "platform/widgets/SlotGuard.h"
#include "platform/prompt/Prompt.h"
#include "platform/widgets/QtPrintCanvas.h"
#include "sheets/SheetPrint.h"

#include "ui_MainForm.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QToolButton>

#include <optional>

// The View Sheet tab's print and export buttons and the spreadsheet commands of the Export menu.
// Each prints or writes the survey as it is now, whether the tab was shown since the last change
// or not.

void TMainForm::connectSheetCommands()
{
    auto button = [this](QToolButton* b, const char* name, void (TMainForm::*handler)()) {
        connect(b, &QToolButton::clicked, this, [this, name, handler] { runGuarded(name, [&] { (this->*handler)(); }); });
    };
    button(ui->PrintElectrode, "PrintElectrodeClick", &TMainForm::PrintElectrodeClick);
    button(ui->KelverListPrint, "KelverListPrintClick", &TMainForm::KelverListPrintClick);
    button(ui->CurrentDipoleListPrint, "CurrentDipoleListPrintClick", &TMainForm::CurrentDipoleListPrintClick);
    button(ui->ExportElectrode, "ExportElectrodeClick", &TMainForm::ExportElectrodeClick);
    button(ui->KelverListExport, "KelverListExportClick", &TMainForm::KelverListExportClick);
    button(ui->CurrentDipoleListExport, "CurrentDipoleListExportClick", &TMainForm::CurrentDipoleListExportClick);

    connect(ui->Spreadsheet1, &QAction::triggered, this,
            [this] { runGuarded("Spreadsheet1Click", [this] { Spreadsheet1Click(); }); });
    for (QAction* item : {ui->Comma1, ui->Semicomma1, ui->Space1, ui->Tabulation1}) {
        connect(item, &QAction::triggered, this,
                [this, item] { runGuarded("separatorClick", [this, item] { separatorClick(item); }); });
    }
}

void TMainForm::refreshShownSheets()
{
    if (ui->PageControl1->currentWidget() == ui->ViewSheetTbs)
        summarySheet.refresh();
}

QPrinter& TMainForm::sheetPrinter()
{
    if (!printer)
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer;
}

void TMainForm::printSheetTable(const SheetTable& sheet, const SheetPrintLayout& layout)
{
    QPrinter& target = sheetPrinter();
    const bool confirmed = printDialogRunner ? printDialogRunner(target) : [&] {
        QPrintDialog dialog(&target, this);
        return dialog.exec() == QDialog::Accepted;
    }();
    if (!confirmed)
        return;
    summarySheet.refresh();
    std::optional<QtPrintCanvas> printerCanvas;
    PrintCanvas& canvas = printCanvasFor ? printCanvasFor(target) : printerCanvas.emplace(target);
    QString error;
    if (!printSheet(canvas, sheet, layout, error))
        prompt().showMessage(error);
}

void TMainForm::PrintElectrodeClick()
{
    printSheetTable(measurePointSheet, measurePointPrintLayout);
}

void TMainForm::KelverListPrintClick()
{
    printSheetTable(receiverSheet, receiverPrintLayout);
}

void TMainForm::CurrentDipoleListPrintClick()
{
    printSheetTable(dipoleSheet, dipolePrintLayout);
}

// A failed write has been shown by the exporter, with the file and the reason. The sheets are
// rebuilt first, so that the file holds the survey as it is now.

void TMainForm::ExportElectrodeClick()
{
    summarySheet.refresh();
    exportCommands.exportSheet(prompt(), sheetExporter, measurePointSheet);
}

void TMainForm::KelverListExportClick()
{
    summarySheet.refresh();
    exportCommands.exportSheet(prompt(), sheetExporter, receiverSheet);
}

void TMainForm::CurrentDipoleListExportClick()
{
    summarySheet.refresh();
    exportCommands.exportSheet(prompt(), sheetExporter, dipoleSheet);
}

void TMainForm::Spreadsheet1Click()
{
    summarySheet.refresh();
    exportCommands.exportSpreadsheetPair(prompt(), sheetExporter, receiverSheet, dipoleSheet);
}

void TMainForm::separatorClick(QAction* item)
{
    item->setChecked(true);
    sheetExporter.setSeparator(item->property("tag").toInt());
}
