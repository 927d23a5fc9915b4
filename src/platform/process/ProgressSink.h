#pragma once

#include <QString>

#include <cstddef>

// Where long work reports how far it has got: the model calls it, the window shows it (or not, when
// the work ends soon). A task is begin(), rising advance() calls, then end().
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void begin(const QString& task) = 0;
    // The share of the task done, from 0 to 1, never falling.
    virtual void advance(double fraction) = 0;
    // The task is over, finished or given up by an exception.
    virtual void end() = 0;
    // The user asked to stop: work that can stop early looks here between its steps. Not const: a
    // window asked lets itself show and answer its button.
    virtual bool cancelled() { return false; }
};

// One task reported on a sink that may be missing. Begins when made and ends when destroyed, so
// that an exception ends it too. Steps reach the sink only when the share rose by a hundredth, so a
// loop may report each of its steps; the task's parts split the whole between them by weight.
class ProgressTask {
public:
    ProgressTask(ProgressSink* sink, const QString& task);
    ~ProgressTask();
    ProgressTask(const ProgressTask&) = delete;
    ProgressTask& operator=(const ProgressTask&) = delete;

    // The next part of the task takes this share of the whole; parts follow each other.
    void part(double share);
    // `done` of the part's `total` steps are done.
    void step(std::size_t done, std::size_t total);
    // The whole task is done: the sink gets 1.
    void finish();
    // Whether the sink was asked to stop; never without a sink.
    bool cancelled() const { return sink && sink->cancelled(); }

private:
    void report(double fraction);

    ProgressSink* sink;
    double partStart = 0.0;
    double partShare = 0.0;
    double reported = 0.0;
    bool finished = false;
};
