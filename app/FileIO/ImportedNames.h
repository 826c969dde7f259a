#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// The names one read of a file takes in (analytes, units, groups, samples,
// plates, experiments), made writable as they enter
// (OutsideText::writableName). A name that had to change gives one warning
// line, once however often the file repeats it. Used by one reader for one
// read, on one thread.
class ImportedNames
{
public:
    // At most this many lines; past it only a count is kept.
    static constexpr int MAX_LINES = 100;

    // The name as the test keeps it.
    QString take(const QString &name);
    void clear();
    QStringList warnings() const;

private:
    QSet<QString> m_changed;
    QStringList m_lines;
    qint64 m_leftOut = 0;
};
