#include "CNumberedNamingStrategy.h"

#include <QStringList>

QString CNumberedNamingStrategy::getUniqueName(const QString &name, const QList<QString> &namesInUse) const
{
    QString candidate = name;
    int n = 1;
    while (namesInUse.contains(candidate)) {
        QStringList parts = candidate.split(QLatin1Char(' '), Qt::KeepEmptyParts);
        if (parts.last() == QString::number(n)) {
            parts.removeLast();
            ++n;
            parts.append(QString::number(n));
            candidate = parts.join(QLatin1Char(' '));
        } else {
            candidate += QLatin1Char(' ') + QString::number(n);
        }
    }
    return candidate;
}
