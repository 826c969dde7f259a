#include "CNumberedNamingStrategy.h"

#include <algorithm>
#include <vector>

namespace {

// The number that QString::number(int) gives for text: digits only, no
// leading zero; -1 for any other text.
int canonicalNumber(QStringView text)
{
    if (text.isEmpty() || text.front() == QLatin1Char('0'))
        return -1;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    }
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : -1;
}

} // namespace

QString CNumberedNamingStrategy::getUniqueName(const QString &name, const QList<QString> &namesInUse) const
{
    if (!namesInUse.contains(name))
        return name;

    // A name whose last word is "1" counts on from 2 ("Plate 1", "Plate 2"
    // ...); any other name gets " 1", " 2" ... appended. The first free
    // number is found in one pass: files can add thousands of items under
    // one default name.
    QString prefix;
    int first = 1;
    countFor(name, prefix, first);

    // At most namesInUse.size() numbers are taken, so one of these is free.
    std::vector<bool> taken(size_t(namesInUse.size()) + 1, false);
    for (const QString &used : namesInUse) {
        if (!used.startsWith(prefix))
            continue;
        const int number = canonicalNumber(QStringView(used).mid(prefix.size()));
        if (number >= first && size_t(number - first) < taken.size())
            taken[size_t(number - first)] = true;
    }
    size_t offset = 0;
    while (taken[offset])
        ++offset;
    return prefix + QString::number(first + int(offset));
}

QString CNumberedNamingStrategy::getUniqueName(const QString &name, const QHash<QString, int> &namesInUse,
                                               QHash<QString, int> &hints) const
{
    if (!namesInUse.contains(name))
        return name;
    QString prefix;
    int first = 1;
    countFor(name, prefix, first);
    // Every number from first up to the hint was in use when the hint was
    // left, and none has become free since (the caller would have emptied
    // the hints): the first free number is the same as from first.
    const QString hint = QString::number(first) + QLatin1Char(' ') + prefix;
    int number = std::max(first, hints.value(hint, first));
    QString candidate = prefix + QString::number(number);
    while (namesInUse.contains(candidate))
        candidate = prefix + QString::number(++number);
    hints.insert(hint, number);
    return candidate;
}

void CNumberedNamingStrategy::countFor(const QString &name, QString &prefix, int &first)
{
    const qsizetype space = name.lastIndexOf(QLatin1Char(' '));
    if (QStringView(name).mid(space + 1) == QLatin1String("1")) {
        prefix = name.left(space + 1);
        first = 2;
    } else {
        prefix = name + QLatin1Char(' ');
        first = 1;
    }
}
