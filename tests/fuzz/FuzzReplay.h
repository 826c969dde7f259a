#pragma once

// The replay side of every fuzz harness: each build feeds every committed
// seed once, as a test, and a harness with seed writers writes its corpus.
// Header-only, so the harnesses that link no program code use it too.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>

namespace FuzzReplay {

// One input: false when the harness found a fault (the replay fails, the
// fuzzer aborts).
using Feed = std::function<bool(const QByteArray &)>;
// The committed seeds by file name, written by the program itself.
using Seeds = std::function<QMap<QString, QByteArray>()>;

// The files named, else every file of the corpus folder.
inline QStringList seedPaths(const QStringList &named, const QString &corpusFolder)
{
    QStringList paths = named;
    if (paths.isEmpty()) {
        const QDir corpus(corpusFolder);
        for (const QString &name : corpus.entryList(QDir::Files, QDir::Name))
            paths << corpus.filePath(name);
    }
    return paths;
}

inline bool writeSeeds(const QString &folder, const QMap<QString, QByteArray> &seeds)
{
    bool written = !seeds.isEmpty();
    for (auto it = seeds.cbegin(); it != seeds.cend(); ++it) {
        QFile file(QDir(folder).filePath(it.key()));
        written = written && file.open(QIODevice::WriteOnly) && file.write(it.value()) == it.value().size();
    }
    return written;
}

// Feeds each seed once and prints a summary; the process's exit code (0 all
// kept the rules, 1 some did not or could not be read, 2 no seeds).
inline int replay(const QStringList &paths, const Feed &feed)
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
        if (!feed(file.readAll())) {
            std::fprintf(stderr, "fuzz replay: fault on %s\n", qPrintable(path));
            ++failures;
        }
    }
    std::printf("fuzz replay: %lld seeds, %d failures\n", qlonglong(paths.size()), failures);
    return failures == 0 ? 0 : 1;
}

// A harness's replay, given the arguments after the program's name:
// "--write-seeds FOLDER" writes the seeds (harnesses that have them);
// otherwise each file named, or every file of the corpus folder, is fed once.
inline int run(const QStringList &arguments, const QString &corpusFolder, const Feed &feed, const Seeds &seeds = {})
{
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("--write-seeds")) {
        if (!seeds || arguments.size() != 2) {
            std::fprintf(stderr, "fuzz replay: %s\n",
                         seeds ? "usage: --write-seeds FOLDER" : "this harness writes no seeds");
            return 2;
        }
        // Items record who created them: keep the seeds independent of who ran this.
        qputenv("USERNAME", "fuzz");
        return writeSeeds(arguments.at(1), seeds()) ? 0 : 1;
    }
    return replay(seedPaths(arguments, corpusFolder), feed);
}

} // namespace FuzzReplay
