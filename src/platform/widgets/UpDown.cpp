// Arrow buttons that step the number in an associated edit.
#include "platform/widgets/UpDown.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// Button clicks and the Up and Down keys caught in the edit both end in step(), the one place that
// writes the edit's text. Setting the range or position changes only the stored number, which
// step() falls back on when the edit is missing or holds no whole number.
UpDown::UpDown(QWidget* parent)
    : QWidget(parent), upButton(new QToolButton(this)), downButton(new QToolButton(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QToolButton* b : {upButton, downButton}) {
        b->setAutoRepeat(true);
        // Clicking an arrow leaves the keyboard focus in the edit, so its arrow keys go on
        // stepping.
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        b->setIconSize(QSize(7, 7));
        layout->addWidget(b);
    }
    upButton->setArrowType(Qt::UpArrow);
    downButton->setArrowType(Qt::DownArrow);
    upButton->setObjectName(QStringLiteral("up"));
    downButton->setObjectName(QStringLiteral("down"));
    connect(upButton, &QToolButton::clicked, this, &UpDown::stepUp);
    connect(downButton, &QToolButton::clicked, this, &UpDown::stepDown);
    setFixedWidth(16);
}

void UpDown::setAssociate(QLineEdit* edit)
{
    if (buddy)
        buddy->removeEventFilter(this);
    buddy = edit;
    if (buddy)
        buddy->installEventFilter(this);
}

void UpDown::setRange(int minimum, int maximum)
{
    // Bounds may come in either order; std::clamp needs low <= high.
    low = std::min(minimum, maximum);
    high = std::max(minimum, maximum);
    pos = std::clamp(pos, low, high);
}

void UpDown::setPosition(int value)
{
    pos = std::clamp(value, low, high);
}

void UpDown::step(int delta)
{
    int value = pos;
    if (buddy) {
        bool ok = false;
        const int typed = buddy->text().trimmed().toInt(&ok);
        if (ok)
            value = typed;
    }
    // Widened first, as a typed INT_MAX plus one would overflow an int before the range check.
    long long next = static_cast<long long>(value) + delta;
    // With 0 to 100, a typed 250 stepped down gives 249, so 100, or 0 when wrapping.
    if (next > high)
        next = wrap ? low : high;
    else if (next < low)
        next = wrap ? high : low;
    pos = static_cast<int>(next);
    if (buddy)
        buddy->setText(QString::number(pos));
}

bool UpDown::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == buddy && event->type() == QEvent::KeyPress && isEnabled()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            step(key == Qt::Key_Up ? 1 : -1);
            // Consumes the key so that the edit does not handle it too.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
