#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// The rules of the graph tab's tool bar that need no window: point-size positions, the
// survey-number filter (its list is a SurveyNumberModel), the in-target caption, and the refresh
// that is not re-entered.
namespace graphtab {

// Track-bar position 0 to 3 (micro, small, medium, large points) to the chart's point-size index.
int pointSizeIndexForPosition(int position);

// "All" gives -1; any other text must be a whole decimal integer with an optional sign, or
// std::invalid_argument is thrown with a message for the user.
int surveyNumberFilter(const QString& text);

// "   3 / 40 inside target" while the target box is shown, 26 blanks while it is hidden.
QString inTargetCaption(bool targetShown, std::int64_t inTarget, std::int64_t total);

// The graph's header when it plots a selection: "The graph shows 500000 of 8000000 measure
// points."; empty when it plots them all.
QString shownPointsHeader(std::int64_t shown, std::int64_t total);

// Runs a refresh at most once at a time: a refresh asked for while one runs (from the events
// the refresh lets through) is run once after it.
class RefreshGate {
public:
    template <class Fn>
    void run(Fn&& refresh)
    {
        if (running) {
            pending = true;
            return;
        }
        running = true;
        struct Done {
            RefreshGate& gate;
            ~Done() { gate.running = false; }
        } done{*this};
        do {
            pending = false;
            refresh();
        } while (pending);
    }
    bool isRunning() const { return running; }

private:
    bool running = false;
    bool pending = false;
};

} // namespace graphtab
