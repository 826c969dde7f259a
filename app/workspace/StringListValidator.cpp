/*
 * Validates text against a stored list of options, leaving the input and the cursor untouched.
 */
#include "StringListValidator.h"

StringListValidator::StringListValidator(QObject *parent)
    : QValidator(parent)
{
}

QList<QString> StringListValidator::options() const
{
    return m_options;
}

void StringListValidator::setOptions(const QList<QString> &options)
{
    m_options = options;
}

QValidator::State StringListValidator::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos)
    State state = Invalid;
    // An exact match returns at once. With options "mg" and "mL", "m" is Intermediate, "mg"
    // Acceptable and "x" Invalid. An empty input is Intermediate whenever an option exists.
    for (const QString &option : m_options) {
        if (option == input)
            return Acceptable;
        if (option.startsWith(input))
            state = Intermediate;
    }
    return state;
}
