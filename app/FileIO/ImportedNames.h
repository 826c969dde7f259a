#pragma once

#include "InfoItem.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The names one read of a file takes in (analytes, units, groups, samples,
// plates, experiments) and its header items, made writable as they enter
// (OutsideText::writableName, writableText). A name that had to change gives
// one warning line, once however often the file repeats it. Names are keys
// (a sample group's name finds its curves and results), so two different
// names that would be written alike stay two: the later one gets a suffix
// (" (2)"). Used by one reader for one read, on one thread.
class ImportedNames
{
public:
    // At most this many lines; past it only a count is kept.
    static constexpr int MAX_LINES = 100;

    // The name as the test keeps it; the same name always gives the same.
    QString take(const QString &name);
    // The header items as the test keeps them, keys and values writable and
    // cut to OutsideText::MAX_HEADER_LENGTH.
    QList<InfoItem> takeHeader(QList<InfoItem> items);
    void clear();
    QStringList warnings() const;

private:
    // Adds a warning line unless MAX_LINES are there; false when left out.
    bool addLine(const QString &line);
    // The first name "base (n)", n from 2, that no name holds yet; the
    // suffix " (n)" in suffix.
    QString suffixed(const QString &base, QString *suffix);

    // Names that had to change, to what they became.
    QHash<QString, QString> m_changed;
    // Every name kept so far, to the name of the file it stands for.
    QHash<QString, QString> m_holders;
    // Per base of a suffix, the next number to try.
    QHash<QString, int> m_nextSuffix;
    QStringList m_lines;
    qint64 m_namesLeftOut = 0;
    qint64 m_itemsLeftOut = 0;
};
