#pragma once

#include "NamingStrategy.h"

// Appends " (1)", " (2)" ... to the wanted name until it is free.
class DefaultNamingStrategy : public NamingStrategy
{
public:
    QString getUniqueName(const QString &name, const QList<QString> &namesInUse) const override;
};
