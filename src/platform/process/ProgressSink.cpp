// Reporting one long task's progress to a sink, in parts, without flooding it.
#include "platform/process/ProgressSink.h"

#include <algorithm>

ProgressTask::ProgressTask(ProgressSink* target, const QString& task)
    : sink(target)
{
    if (sink) {
        sink->begin(task);
        sink->advance(0.0);
    }
}

ProgressTask::~ProgressTask()
{
    if (sink)
        sink->end();
}

void ProgressTask::part(double share)
{
    partStart = std::min(1.0, partStart + partShare);
    partShare = std::clamp(share, 0.0, 1.0 - partStart);
    report(partStart);
}

void ProgressTask::step(std::size_t done, std::size_t total)
{
    if (!sink || total == 0)
        return;
    const double within = double(std::min(done, total)) / double(total);
    report(partStart + partShare * within);
}

void ProgressTask::finish()
{
    if (!sink || finished)
        return;
    finished = true;
    reported = 1.0;
    sink->advance(1.0);
}

void ProgressTask::report(double fraction)
{
    // A hundredth at least, so that a step per cell or per header costs a comparison.
    if (!sink || finished || fraction < reported + 0.01)
        return;
    reported = fraction;
    sink->advance(fraction);
}
