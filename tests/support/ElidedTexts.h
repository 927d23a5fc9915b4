#pragma once

#include "view/SheetTableModel.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <QToolBar>
#include <QWidget>

#include <vector>

// Texts that a view shows cut: each as "where: text", none when all fit.
namespace elided {

// Cells of the model rows `rows` whose text is wider than their column allows, and headers
// narrower than their text.
inline QStringList tableCells(const QTableView& view, const std::vector<int>& rows)
{
    QStringList out;
    const QAbstractItemModel* model = view.model();
    if (!model)
        return out;
    const QFontMetrics metrics(view.font());
    const int margin = SheetTableModel::cellTextMargin(view);
    const QHeaderView* header = view.horizontalHeader();
    for (int c = 0; c < model->columnCount(); ++c) {
        const int width = view.columnWidth(c);
        if (header->isVisible() && header->sectionSizeHint(c) > header->sectionSize(c))
            out << QStringLiteral("header %1: %2").arg(c).arg(model->headerData(c, Qt::Horizontal).toString());
        for (int r : rows) {
            const QString text = model->data(model->index(r, c)).toString();
            if (metrics.horizontalAdvance(text) + margin > width)
                out << QStringLiteral("cell %1,%2: %3").arg(c).arg(r).arg(text);
        }
    }
    return out;
}

// The same for every row.
inline QStringList tableCells(const QTableView& view)
{
    std::vector<int> rows;
    for (int r = 0; view.model() && r < view.model()->rowCount(); ++r)
        rows.push_back(r);
    return tableCells(view, rows);
}

// Labels and line edits below `root` (visible ones) whose text or font is larger than the widget.
inline QStringList labelsAndEdits(const QWidget& root)
{
    QStringList out;
    for (const QLabel* label : root.findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty() || label->wordWrap() || !label->pixmap().isNull())
            continue;
        const QSize need = label->minimumSizeHint();
        if (need.width() > label->width() || need.height() > label->height())
            out << QStringLiteral("label %1 (%2 x %3, needs %4 x %5): %6")
                       .arg(label->objectName())
                       .arg(label->width())
                       .arg(label->height())
                       .arg(need.width())
                       .arg(need.height())
                       .arg(label->text());
    }
    for (const QLineEdit* edit : root.findChildren<QLineEdit*>()) {
        if (!edit->isVisible() || edit->text().isEmpty())
            continue;
        // The frame and the edit's own margins around the text.
        const int need = QFontMetrics(edit->font()).horizontalAdvance(edit->text()) + 8;
        if (need > edit->width())
            out << QStringLiteral("edit %1 (%2, needs %3): %4")
                       .arg(edit->objectName())
                       .arg(edit->width())
                       .arg(need)
                       .arg(edit->text());
    }
    return out;
}

// Tool-bar items pushed into the bar's overflow menu because the bar is too narrow for them.
inline QStringList toolBarOverflow(const QToolBar& bar)
{
    QStringList out;
    if (!bar.isVisible())
        return out;
    for (QAction* action : bar.actions()) {
        const QWidget* widget = bar.widgetForAction(action);
        if (action->isVisible() && widget && !widget->isVisible())
            out << QStringLiteral("tool %1").arg(widget->objectName());
    }
    return out;
}

} // namespace elided
