#include "view/SheetTableModel.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QPalette>
#include <QTableView>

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

void SheetTableModel::applyLayout()
{
    if (view) {
        view->setEnabled(table.isEnabled());
        QHeaderView* header = view->horizontalHeader();
        header->setDefaultSectionSize(table.defaultColWidth());
        for (int c = 0; c < table.colCount(); ++c)
            header->resizeSection(c, table.colWidth(c));
    }
    if (panel)
        panel->setFixedWidth(table.panelWidth());
}
