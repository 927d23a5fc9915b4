// A summary sheet shown in a table view, with columns wide enough for their texts.
#include "view/SheetTableModel.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPalette>
#include <QStyle>
#include <QTableView>

#include <algorithm>
#include <array>

SheetTableModel::SheetTableModel(SheetTable& sheet, QObject* parent) : QAbstractTableModel(parent), table(sheet)
{
    table.setListener(this);
}

SheetTableModel::~SheetTableModel()
{
    if (table.listener() == this)
        table.setListener(nullptr);
}

int SheetTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : table.rowCount() - 1;
}

int SheetTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : table.colCount();
}

QVariant SheetTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return table.cell(index.column(), sheetRow(index));
    case Qt::BackgroundRole:
        if (index.column() == 0)
            return QGuiApplication::palette().brush(QPalette::Button);
        return {};
    case Qt::ForegroundRole:
        if (index.column() == 0)
            return QGuiApplication::palette().brush(QPalette::ButtonText);
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant SheetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole) {
        if (orientation == Qt::Horizontal)
            return table.cell(section, 0);
        return section + 1;
    }
    if (role == Qt::TextAlignmentRole && orientation == Qt::Horizontal)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

Qt::ItemFlags SheetTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void SheetTableModel::attach(QTableView* target, QWidget* sheetPanel)
{
    view = target;
    panel = sheetPanel;
    if (view) {
        view->setModel(this);
        view->verticalHeader()->hide();
        view->verticalHeader()->setDefaultSectionSize(21);
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view->horizontalHeader()->setHighlightSections(false);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    applyLayout();
}

void SheetTableModel::sheetAboutToChange()
{
    beginResetModel();
}

void SheetTableModel::sheetChanged()
{
    endResetModel();
    applyLayout();
}

int SheetTableModel::cellTextMargin(const QTableView& view)
{
    // The item delegate keeps this much on either side of a text, and the grid line takes one pixel.
    const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    return 2 * margin + 1;
}

int SheetTableModel::fittedWidth(int col, const QFontMetrics& metrics, int margin) const
{
    // Advances of the characters of number texts, looked up rather than measured cell by cell: a
    // sheet may hold millions of cells. The widest text found that way is measured whole.
    std::array<int, 128> advance{};
    for (int c = 0; c < 128; ++c)
        advance[static_cast<std::size_t>(c)] = metrics.horizontalAdvance(QChar(c));
    int widest = 0;
    int widestRow = -1;
    for (int r = 1; r < table.rowCount(); ++r) {
        const QString& text = table.cell(col, r);
        int width = 0;
        for (const QChar ch : text)
            width += ch.unicode() < 128 ? advance[ch.unicode()] : metrics.horizontalAdvance(ch);
        if (width > widest) {
            widest = width;
            widestRow = r;
        }
    }
    if (widestRow > 0)
        widest = std::max(widest, metrics.horizontalAdvance(table.cell(col, widestRow)));
    return widest > 0 ? widest + margin + 1 : 0;
}

void SheetTableModel::applyLayout()
{
    int panelWidth = table.panelWidth();
    if (view) {
        view->setEnabled(table.isEnabled());
        QHeaderView* header = view->horizontalHeader();
        header->setDefaultSectionSize(table.defaultColWidth());
        // The sheet's widths are the least a column gets; a wider text or header widens it.
        const QFontMetrics metrics(view->font());
        const int margin = cellTextMargin(*view);
        for (int c = 0; c < table.colCount(); ++c) {
            const int width = std::max({table.colWidth(c), fittedWidth(c, metrics, margin), header->sectionSizeHint(c)});
            header->resizeSection(c, width);
            panelWidth += width - table.colWidth(c);
        }
    }
    if (panel)
        panel->setFixedWidth(panelWidth);
}
