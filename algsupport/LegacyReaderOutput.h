#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>

// The legacy readers report on the process's standard output, one line per
// message; a line read from a file is written without its own line end.
inline void legacyWriteLine(const QByteArray &text)
{
    QByteArray line = text;
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    line.append('\n');
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
}

inline void legacyWriteLine(const QString &text)
{
    legacyWriteLine(text.toUtf8());
}
