#pragma once

#include <QString>
#include <QVariant>

// What an audited edit tells the audit trail about itself. Undo commands
// implement it; nothing ever deletes a command through this interface, hence
// the protected, non-virtual destructor.
class IAuditable
{
public:
    virtual QString entity() const = 0;
    virtual QString description() const = 0;
    virtual QVariant beforeValue() const = 0;
    virtual QVariant afterValue() const = 0;

protected:
    ~IAuditable() = default;
};
