#pragma once

#include <QList>
#include <QString>

// How a manager turns a wanted name into one that none of its items carries.
class NamingStrategy
{
public:
    virtual ~NamingStrategy() = default;
    virtual QString getUniqueName(const QString &name, const QList<QString> &namesInUse) const = 0;
};
