#pragma once

// A control of the graph's tool bar that the chart set-up enables and shows, or disables and hides.
class ToolControl {
public:
    virtual ~ToolControl() = default;
    virtual void setEnabled(bool enabled) = 0;
    virtual void setVisible(bool visible) = 0;
};

// Holds the two states; for callers without a control and for tests.
class ToolControlState : public ToolControl {
public:
    void setEnabled(bool value) override { enabled = value; }
    void setVisible(bool value) override { visible = value; }
    bool enabled = true;
    bool visible = true;
};
