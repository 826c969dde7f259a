/*
 * Tries the wanted name first, then rising numbers on it; with "A" and "A (1)" in use, "A" becomes
 * "A (2)".
 */
#include "DefaultNamingStrategy.h"

QString DefaultNamingStrategy::getUniqueName(const QString &name, const QList<QString> &namesInUse) const
{
    QString candidate = name;
    int counter = 1;
    while (namesInUse.contains(candidate)) {
        candidate = name + QStringLiteral(" (") + QString::number(counter) + QLatin1Char(')');
        ++counter;
    }
    return candidate;
}
