#pragma once

#include "ProcessMemory.h"
#include "files/SurveyFile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <fstream>
#include <string>

// What the benchmarks that drive the main window share: the process's memory figures, a wall
// clock around a step, a plain read of a file, the event loop let run, and a survey document on a generated grid.
namespace windowbench {

template <class Fn>
double seconds(Fn&& fn)
{
    QElapsedTimer timer;
    timer.start();
    fn();
    return double(timer.nsecsElapsed()) / 1e9;
}

inline void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// A plain read of the file's bytes into a buffer: the anchor of an open.
inline double readBytes(const QString& path)
{
    return seconds([&] {
        QFile in(path);
        in.open(QIODevice::ReadOnly);
        volatile char sink = 0;
        const QByteArray bytes = in.readAll();
        if (!bytes.isEmpty())
            sink = bytes.back();
        (void)sink;
    });
}

// A survey document with the dialog's values of `frame` and a grid made from it, still empty.
inline SurveyDocument emptySurvey(const GridFrame& frame, const char* name)
{
    SurveyDocument d;
    d.dialog.setFrame(frame);
    d.dialog.parameters.recordFrame(frame);
    d.dialog.parameters.setName(name);
    d.model.createGrid(frame);
    return d;
}

} // namespace windowbench
