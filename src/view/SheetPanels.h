#pragma once

#include <QObject>
#include <QPointer>

#include <vector>

class QScrollArea;
class SheetTableModel;

// Fits the sheets' panels, side by side in a scroll area, to its width: every column at its
// designed width while they all have room, else all narrowed by one share towards the least their
// texts and headers need; past that the area scrolls sideways.
class SheetPanels : public QObject {
    Q_OBJECT
public:
    SheetPanels(QScrollArea* area, std::vector<SheetTableModel*> models, QObject* parent = nullptr);

    void fit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QScrollArea> area;
    std::vector<SheetTableModel*> models;
    bool fitting = false;
};
