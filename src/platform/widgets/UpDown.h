#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// A pair of arrow buttons that steps the whole number in an associated edit, as an up-down
// control with a buddy does: each step reads the edit's text (the last position when it holds
// no number), moves by one, wraps around the range when asked to, and writes the new position
// back as text. The up and down arrow keys in the edit step it too.
class UpDown : public QWidget {
    Q_OBJECT
public:
    explicit UpDown(QWidget* parent = nullptr);

    void setAssociate(QLineEdit* edit);
    QLineEdit* associate() const { return buddy; }
    void setRange(int minimum, int maximum);
    int minimum() const { return low; }
    int maximum() const { return high; }
    void setPosition(int value);
    int position() const { return pos; }
    void setWrap(bool on) { wrap = on; }
    bool wraps() const { return wrap; }

public Q_SLOTS:
    void stepUp() { step(1); }
    void stepDown() { step(-1); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void step(int delta);

    QToolButton* upButton;
    QToolButton* downButton;
    QLineEdit* buddy = nullptr;
    int low = 0;
    int high = 100;
    int pos = 0;
    bool wrap = false;
};
