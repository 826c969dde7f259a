#pragma once

#include <QHash>
#include <QList>
#include <QString>

// How a manager turns a wanted name into one that none of its items carries.
class NamingStrategy
{
public:
    virtual ~NamingStrategy() = default;
    virtual QString getUniqueName(const QString &name, const QList<QString> &namesInUse) const = 0;
    // The same name, from the names in use as keys (with how many items
    // carry each). A strategy that counts may keep in hints where each count
    // can go on from; the caller empties them whenever a name stops being in
    // use.
    virtual QString getUniqueName(const QString &name, const QHash<QString, int> &namesInUse,
                                  QHash<QString, int> &hints) const
    {
        Q_UNUSED(hints);
        return getUniqueName(name, namesInUse.keys());
    }
};
