// A summary sheet shown in a table view, with columns wide enough for their texts.
#include "view/SheetTableModel.h"

#include "view/SheetView.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableView>

#include <algorithm>
#include <cmath>

namespace {

QString wordALine(const QString& text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char('\n'));
}

// The sheet's header: a section narrowed below its text's one line shows it a word a line, and
// the header grows to hold the lines.
class WrappingHeader : public QHeaderView {
public:
    explicit WrappingHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

    // True when that changed the section.
    bool setWrapped(int section, bool wrap)
    {
        if (wraps(section) == wrap)
            return false;
        if (section >= static_cast<int>(wrapped.size()))
            wrapped.resize(static_cast<std::size_t>(section) + 1, false);
        wrapped[static_cast<std::size_t>(section)] = wrap;
        return true;
    }

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override
    {
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        if (wraps(logicalIndex))
            option->text = wordALine(option->text);
    }

    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        const QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
        if (!wraps(logicalIndex) || !model())
            return size;
        const QString text = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
        return size + fontMetrics().size(0, wordALine(text)) - fontMetrics().size(0, text);
    }

private:
    bool wraps(int section) const
    {
        return section >= 0 && section < static_cast<int>(wrapped.size()) && wrapped[static_cast<std::size_t>(section)];
    }

    std::vector<bool> wrapped;
};

} // namespace

SheetTableModel::SheetTableModel(SheetTable& sheet, QObject* parent) : QAbstractTableModel(parent), table(sheet)
{
    table.setListener(this);
    shown = windowRows(dataRowCount());
}

SheetTableModel::~SheetTableModel()
{
    if (table.listener() == this)
        table.setListener(nullptr);
}

int SheetTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : shown;
}

int SheetTableModel::windowRows(int dataRows) const
{
    return wanted < 0 ? dataRows : std::min(wanted, dataRows);
}

void SheetTableModel::setWindow(int firstRow, int rows)
{
    wanted = rows < 0 ? -1 : rows;
    const int count = windowRows(dataRowCount());
    // Rows come and go at the end, so that the view keeps its columns and selection.
    if (count > shown) {
        beginInsertRows(QModelIndex(), shown, count - 1);
        shown = count;
        endInsertRows();
    } else if (count < shown) {
        beginRemoveRows(QModelIndex(), count, shown - 1);
        shown = count;
        endRemoveRows();
    }
    const int moved = std::clamp(firstRow, 0, std::max(0, dataRowCount() - shown));
    if (moved != first) {
        first = moved;
        if (shown > 0 && columnCount() > 0)
            emit dataChanged(index(0, 0), index(shown - 1, columnCount() - 1), {Qt::DisplayRole});
    }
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
        return first + section + 1;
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
    // A plain table view gets every row; a SheetView sets the window it shows, and until then
    // gets one row, so that its headers never take the whole sheet.
    setWindow(0, qobject_cast<SheetView*>(target) ? 1 : -1);
    if (view) {
        if (!dynamic_cast<WrappingHeader*>(view->horizontalHeader()))
            view->setHorizontalHeader(new WrappingHeader(view));
        // Row settings before the rows: on a header that has them, each setting walks all of them.
        view->verticalHeader()->hide();
        view->verticalHeader()->setDefaultSectionSize(21);
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view->horizontalHeader()->setHighlightSections(false);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setModel(this);
    }
    applyLayout();
}

void SheetTableModel::sheetAboutToChange()
{
    beginResetModel();
}

void SheetTableModel::sheetChanged()
{
    shown = windowRows(dataRowCount());
    first = std::clamp(first, 0, std::max(0, dataRowCount() - shown));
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
    // The sheet names the widest texts its column can hold, whatever its row count; their digits
    // are drawn as the font's widest one, so that every number of the same shape fits.
    QChar widestDigit = QLatin1Char('0');
    for (char d = '1'; d <= '9'; ++d) {
        if (metrics.horizontalAdvance(QLatin1Char(d)) > metrics.horizontalAdvance(widestDigit))
            widestDigit = QLatin1Char(d);
    }
    int widest = 0;
    for (QString text : table.widestTexts(col)) {
        for (QChar& c : text) {
            if (c.isDigit() && c.unicode() < 128)
                c = widestDigit;
        }
        widest = std::max(widest, metrics.horizontalAdvance(text));
    }
    return widest > 0 ? widest + margin + 1 : 0;
}

void SheetTableModel::applyLayout()
{
    designedWidths.clear();
    leastWidths.clear();
    oneLineHeaderWidths.clear();
    if (view) {
        // Measured on one line.
        setHeadersWrapped({});
        view->setEnabled(table.isEnabled());
        QHeaderView* header = view->horizontalHeader();
        header->setDefaultSectionSize(table.defaultColWidth());
        // The sheet's widths are what a column gets when there is room; the widest text it can
        // hold or its header widens it. Where there is no room it narrows towards the least that
        // text and its header need.
        const QFontMetrics metrics(view->font());
        const int margin = cellTextMargin(*view);
        const QFontMetrics headerMetrics(header->font());
        for (int c = 0; c < table.colCount(); ++c) {
            // A header may wrap at its blanks: the least it needs is its widest word.
            const QString text = table.cell(c, 0);
            const int oneLine = header->sectionSizeHint(c);
            int widestWord = 0;
            for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                widestWord = std::max(widestWord, headerMetrics.horizontalAdvance(word));
            const int wrapped = oneLine - headerMetrics.horizontalAdvance(text) + widestWord;
            const int fitted = fittedWidth(c, metrics, margin);
            oneLineHeaderWidths.push_back(oneLine);
            leastWidths.push_back(std::max(fitted, std::min(oneLine, wrapped)));
            designedWidths.push_back(std::max({table.colWidth(c), fitted, oneLine}));
        }
        // Beside the columns the panel keeps room for the view's scroll bar.
        leastExtra = view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view) + 2;
    }
    applyWidths();
    emit columnsLaidOut();
}

int SheetTableModel::panelWidthAt(double share) const
{
    if (designedWidths.empty())
        return table.panelWidth();
    // The sheet's panel is its columns and 40 pixels.
    int extra = table.panelWidth();
    for (int c = 0; c < table.colCount(); ++c)
        extra -= table.colWidth(c);
    int width = std::min(extra, leastExtra) + static_cast<int>(std::floor(std::max(0, extra - leastExtra) * share));
    for (int c = 0; c < static_cast<int>(designedWidths.size()); ++c)
        width += columnWidthAt(c, share);
    return width;
}

int SheetTableModel::columnWidthAt(int col, double share) const
{
    const int least = leastWidths[static_cast<std::size_t>(col)];
    const int designed = designedWidths[static_cast<std::size_t>(col)];
    return least + static_cast<int>(std::floor((designed - least) * share));
}

void SheetTableModel::setWidthShare(double share)
{
    share = std::clamp(share, 0.0, 1.0);
    if (share == widthShare)
        return;
    widthShare = share;
    applyWidths();
}

void SheetTableModel::applyWidths()
{
    if (view) {
        QHeaderView* header = view->horizontalHeader();
        std::vector<bool> wrap;
        for (int c = 0; c < static_cast<int>(designedWidths.size()); ++c)
            wrap.push_back(columnWidthAt(c, widthShare) < oneLineHeaderWidths[static_cast<std::size_t>(c)]);
        setHeadersWrapped(wrap);
        for (int c = 0; c < static_cast<int>(designedWidths.size()) && c < header->count(); ++c)
            header->resizeSection(c, columnWidthAt(c, widthShare));
    }
    if (panel)
        panel->setFixedWidth(panelWidthAt(widthShare));
}

void SheetTableModel::setHeadersWrapped(const std::vector<bool>& wrap)
{
    auto* header = view ? dynamic_cast<WrappingHeader*>(view->horizontalHeader()) : nullptr;
    if (!header)
        return;
    bool changed = false;
    for (int c = 0; c < table.colCount(); ++c)
        changed = header->setWrapped(c, c < static_cast<int>(wrap.size()) && wrap[static_cast<std::size_t>(c)]) || changed;
    // The header measures its sections and its height afresh.
    if (changed)
        emit headerDataChanged(Qt::Horizontal, 0, table.colCount() - 1);
}
