#pragma once

#include "sheets/SheetTable.h"

#include <QAbstractTableModel>
#include <QPointer>

#include <vector>

class QFontMetrics;
class QTableView;
class QWidget;

// A summary sheet in a QTableView. Row 0 of the sheet, its header row, is the view's horizontal
// header, so it stays in place while the rows scroll, like a fixed row; the sheet's other rows are
// its data rows. Model column c is sheet column c. Column 0 (the ids) is drawn in the header's
// colours, like a fixed column. The view's vertical header is hidden.
//
// The model holds a window of the data rows: model row r is data row firstRow() + r, sheet row
// firstRow() + r + 1. Unless told otherwise the window is the whole sheet; a SheetView narrows it
// to the rows it shows, so that what the view and its headers keep does not grow with the sheet.
//
// The model listens to the sheet and resets itself around every rebuild (SummarySheet::refresh);
// the sheet must outlive the model.
class SheetTableModel : public QAbstractTableModel, private SheetTable::Listener {
    Q_OBJECT
public:
    explicit SheetTableModel(SheetTable& sheet, QObject* parent = nullptr);
    ~SheetTableModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const SheetTable& sheet() const { return table; }
    // The sheet row of a model index.
    int sheetRow(const QModelIndex& index) const { return first + index.row() + 1; }

    // Data rows of the whole sheet: its rows but the header row.
    int dataRowCount() const { return table.rowCount() - 1; }
    int firstRow() const { return first; }
    // The data rows from `firstRow` on, `rows` of them (all from there on when negative), clamped
    // to the sheet; also after every rebuild of the sheet.
    void setWindow(int firstRow, int rows);

    // Shows the sheet in `view` and keeps its layout (column widths, row height 21, enabled) and
    // the width of `panel`, when given, in step with the sheet after every rebuild. A column is
    // the sheet's width, or wider when its header or the widest text it can hold
    // (SheetTable::widestTexts) needs more in the view's font; the panel grows with it. The view
    // gets a header of the model's own whose sections, narrowed below their text's one line, show
    // it a word a line.
    void attach(QTableView* view, QWidget* panel = nullptr);

    // Pixels a cell of `view` needs beside its text's advance so that the text is not elided.
    static int cellTextMargin(const QTableView& view);

    // The panel's width with each column `share` of the way from the least its texts and header,
    // wrapped at its blanks, need (0) to its designed width (1): the sheet's width, or wider for its texts.
    int panelWidthAt(double share) const;
    // The columns and the panel at that share; 1 until told otherwise.
    void setWidthShare(double share);

signals:
    // The columns were laid out afresh for a rebuilt sheet or a new view.
    void columnsLaidOut();

private:
    void sheetAboutToChange() override;
    void sheetChanged() override;
    void applyLayout();
    // The width column `col` needs for the widest text it can hold; 0 when it holds none.
    int fittedWidth(int col, const QFontMetrics& metrics, int margin) const;
    // The window's row count for a sheet of `dataRows`.
    int windowRows(int dataRows) const;
    int columnWidthAt(int col, double share) const;
    void applyWidths();
    // The header's sections shown a word a line, by column.
    void setHeadersWrapped(const std::vector<bool>& wrap);

    SheetTable& table;
    int first = 0;
    int wanted = -1; // rows asked for; -1: the whole sheet
    int shown = 0; // rows the model has
    std::vector<int> designedWidths; // by column, of the last layout pass
    std::vector<int> leastWidths;
    std::vector<int> oneLineHeaderWidths;
    int leastExtra = 40; // pixels beside the columns at the least share
    double widthShare = 1.0;
    QPointer<QTableView> view;
    QPointer<QWidget> panel;
};
