// Widening fixed-position labels to their texts in the font in use.
#include "platform/widgets/TextFit.h"

#include <QLabel>
#include <QLayout>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

bool sameLine(const QRect& a, const QRect& b)
{
    return a.top() < b.bottom() && b.top() < a.bottom();
}

// Fits the direct children of `parent` (which has no layout of its own); true when any moved or grew.
void fitChildren(QWidget* parent)
{
    std::vector<QWidget*> children;
    for (QObject* object : parent->children()) {
        if (auto* w = qobject_cast<QWidget*>(object); w && !w->isWindow())
            children.push_back(w);
    }
    // Children first: a container that grew pushes its neighbours like a label does.
    std::vector<QRect> before;
    for (QWidget* child : children) {
        before.push_back(child->geometry());
        if (!child->layout())
            fitChildren(child);
        if (auto* label = qobject_cast<QLabel*>(child); label && !label->wordWrap() && label->pixmap().isNull()) {
            const QSize need = label->sizeHint();
            if (need.width() > label->width())
                label->resize(need.width(), label->height());
            if (need.height() > label->height() && label->maximumHeight() >= need.height())
                label->resize(label->width(), need.height());
        }
    }
    // Push along, left to right, whatever stood to the right of a child that grew.
    std::vector<std::size_t> order(children.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return before[a].left() < before[b].left(); });
    std::vector<int> shift(children.size(), 0);
    for (std::size_t oi = 0; oi < order.size(); ++oi) {
        const std::size_t d = order[oi];
        for (std::size_t oj = 0; oj < oi; ++oj) {
            const std::size_t c = order[oj];
            if (before[c].right() < before[d].left() && sameLine(before[c], before[d])) {
                // Keep a gap of up to 2 pixels, as wide as it was when narrower.
                const int gap = before[d].left() - before[c].right() - 1;
                const int right = children[c]->geometry().right() + shift[c];
                shift[d] = std::max(shift[d], right + 1 + std::min(gap, 2) - before[d].left());
            }
        }
    }
    int right = 0;
    int bottom = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (shift[i] > 0)
            children[i]->move(children[i]->x() + shift[i], children[i]->y());
        right = std::max(right, children[i]->geometry().right());
        bottom = std::max(bottom, children[i]->geometry().bottom());
    }
    if (!parent->layout()) {
        const int width = std::max(parent->width(), right + 4);
        const int height = std::max(parent->height(), bottom + 2);
        if (width != parent->width() || height != parent->height()) {
            parent->setMinimumSize(std::min(parent->minimumWidth(), width), std::min(parent->minimumHeight(), height));
            parent->resize(width, height);
        }
    }
}

} // namespace

void fitLabelsToText(QWidget* root)
{
    if (root && !root->layout())
        fitChildren(root);
}
