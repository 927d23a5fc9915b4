#pragma once

#include "platform/process/ProgressSink.h"

#include <QString>
#include <QStringList>

#include <vector>

// A progress sink that writes down what it is told.
class RecordingProgress : public ProgressSink {
public:
    void begin(const QString& task) override
    {
        tasks << task;
        fractions.clear();
        ++begun;
    }
    void advance(double fraction) override
    {
        if (begun == ended)
            outsideTask = true;
        fractions.push_back(fraction);
    }
    void end() override { ++ended; }

    // Every fraction above the one before it, the last 1.
    bool risesToDone() const
    {
        for (std::size_t i = 1; i < fractions.size(); ++i) {
            if (!(fractions[i] > fractions[i - 1]))
                return false;
        }
        return !fractions.empty() && fractions.back() == 1.0;
    }

    QStringList tasks;
    // Those of the last task.
    std::vector<double> fractions;
    int begun = 0;
    int ended = 0;
    bool outsideTask = false;
};
