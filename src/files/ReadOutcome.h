#pragma once

#include <QString>

#include <utility>

// How a read of a file ended.
enum class ReadStatus { Ready, Refused, Cancelled };

// What every reader gives, whatever the file: what it read, or why it read nothing. The same shape
// carries a reading on through the session's planning to the open that takes it.
template <class Reading>
struct ReadOutcome {
    using Status = ReadStatus;
    Status status = Status::Refused;
    // Refused: the system's text to show and, when there is one, the reason to show beneath it; the
    // log gets both.
    QString message;
    QString detail;
    // Ready: what to tell once the reading is taken (what the file left out), or empty.
    QString note;
    // Ready: what was read.
    Reading reading{};

    bool ready() const { return status == Status::Ready; }

    static ReadOutcome of(Reading reading, QString note = {})
    {
        ReadOutcome outcome;
        outcome.status = Status::Ready;
        outcome.note = std::move(note);
        outcome.reading = std::move(reading);
        return outcome;
    }
    static ReadOutcome refused(QString message, QString detail = {})
    {
        ReadOutcome outcome;
        outcome.message = std::move(message);
        outcome.detail = std::move(detail);
        return outcome;
    }
    static ReadOutcome cancelled()
    {
        ReadOutcome outcome;
        outcome.status = Status::Cancelled;
        return outcome;
    }
    // A read that did not end ready, passed on with another kind of reading.
    template <class Other>
    ReadOutcome<Other> failed() const
    {
        ReadOutcome<Other> outcome;
        outcome.status = status;
        outcome.message = message;
        outcome.detail = detail;
        return outcome;
    }
};
