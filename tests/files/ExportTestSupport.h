/*
 * Gives export tests their expected texts and their checks on finished documents. Numbers are
 * formatted by printf and files are read and written whole as bytes, so line ends and encodings
 * stay visible. Schema checks go through a temporary file to the external xmllint program, whose
 * verdict comes back as text. The helpers keep no state between calls.
 */
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>

namespace exporttest {

// printf's own "%f" as the oracle; the test programs run in the C numeric locale.
inline std::string f(double value)
{
    // The largest double prints 309 digits before the point; with sign, point and six decimals
    // that is 317 characters.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

inline std::string readFile(const QString& path)
{
    QFile file(path);
    // The marker text makes a missing file differ from an empty one in a comparison.
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

inline void writeFile(const QString& path, const std::string& bytes)
{
    QFile file(path);
    // A failed assertion returns from this helper only; the caller goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// xmllint's verdict on a document: empty when it is accepted, else its messages.
inline std::string xmllint(const std::string& document, const QStringList& options = {})
{
    // A missing tool gives a non-empty answer, so tests that expect "" fail rather than pass
    // unchecked.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (tool.isEmpty())
        return "xmllint is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("document.xml"));
    writeFile(path, document);
    QProcess process;
    process.start(tool, QStringList(options) << QStringLiteral("--noout") << path);
    if (!process.waitForFinished(60000))
        return "xmllint did not finish";
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return std::string();
    return process.readAllStandardError().toStdString();
}

inline QString testData(const QString& name)
{
    // The environment variable wins over the compiled-in directory; unset and empty count the
    // same.
    const QByteArray root = qgetenv("KELVE_TEST_DATA");
    return QString::fromLocal8Bit(root.isEmpty() ? QByteArray(KELVE_SOURCE_TEST_DATA) : root) + QLatin1Char('/') + name;
}

inline std::vector<std::string> lines(const std::string& text, const std::string& end = "\r\n")
{
    std::vector<std::string> out;
    std::size_t from = 0;
    for (std::size_t at = text.find(end); at != std::string::npos; at = text.find(end, from)) {
        out.push_back(text.substr(from, at - from));
        from = at + end.size();
    }
    // Keeps a last line without an end, while a closing end adds no empty line: "a\r\nb" gives a
    // and b, "a\r\n" gives a alone.
    if (from < text.size())
        out.push_back(text.substr(from));
    return out;
}

inline std::size_t count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    // Counts without overlap, so "aa" occurs twice in "aaaa". `what` must not be empty, since the
    // search moves on by its length.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

} // namespace exporttest
