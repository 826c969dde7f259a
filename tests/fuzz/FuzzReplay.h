#pragma once

// The replay side of the fuzz harnesses: every build feeds each committed
// seed once, as a test.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>

namespace FuzzReplay {

// The files named on the command line, else every file of the corpus folder.
inline QStringList seedPaths(const QStringList &arguments, const QString &corpusFolder)
{
    QStringList paths = arguments;
    if (paths.isEmpty()) {
        const QDir corpus(corpusFolder);
        for (const QString &name : corpus.entryList(QDir::Files, QDir::Name))
            paths << corpus.filePath(name);
    }
    return paths;
}

// Feeds each seed once; feed returns an empty text when the seed kept every
// rule, else what went wrong. Prints a summary; the process's exit code.
inline int replay(const QStringList &paths, const std::function<QString(const QByteArray &)> &feed)
{
    if (paths.isEmpty()) {
        std::fprintf(stderr, "fuzz replay: no seeds\n");
        return 2;
    }
    int failures = 0;
    for (const QString &path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "fuzz replay: cannot read %s\n", qPrintable(path));
            ++failures;
            continue;
        }
        const QString problem = feed(file.readAll());
        if (!problem.isEmpty()) {
            std::fprintf(stderr, "fuzz replay: %s on %s\n", qPrintable(problem), qPrintable(path));
            ++failures;
        }
    }
    std::printf("fuzz replay: %lld seeds, %d failures\n", qlonglong(paths.size()), failures);
    return failures == 0 ? 0 : 1;
}

} // namespace FuzzReplay
