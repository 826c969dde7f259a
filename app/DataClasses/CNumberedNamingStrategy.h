#pragma once

#include "NamingStrategy.h"

// Counts a trailing number up ("Plate 1" continues with "Plate 2"), or
// appends " 1" when the name does not end in the counter.
class CNumberedNamingStrategy : public NamingStrategy
{
public:
    QString getUniqueName(const QString &name, const QList<QString> &namesInUse) const override;
    QString getUniqueName(const QString &name, const QHash<QString, int> &namesInUse,
                          QHash<QString, int> &hints) const override;

private:
    // The text the count goes after, and the first number of the count.
    static void countFor(const QString &name, QString &prefix, int &first);
};
