#include "ImportedNames.h"

#include "OutsideText.h"

QString ImportedNames::take(const QString &name)
{
    const QString kept = OutsideText::writableName(name);
    if (kept == name)
        return name;
    if (m_changed.contains(name))
        return kept;
    m_changed.insert(name);
    if (m_lines.size() >= MAX_LINES) {
        ++m_leftOut;
        return kept;
    }
    QStringList what;
    // Characters dropped or replaced in the part that was kept.
    const QString head = name.left(OutsideText::MAX_NAME_LENGTH);
    if (OutsideText::writableName(head) != head)
        what << QStringLiteral("characters that cannot be written (control characters, unpaired surrogates) were "
                               "removed or replaced");
    if (name.size() > OutsideText::MAX_NAME_LENGTH)
        what << QStringLiteral("it was cut to %1 characters").arg(OutsideText::MAX_NAME_LENGTH);
    m_lines << QStringLiteral("The name \"%1\" was changed: %2")
                   .arg(OutsideText::quoted(kept), what.join(QStringLiteral("; ")));
    return kept;
}

void ImportedNames::clear()
{
    m_changed.clear();
    m_lines.clear();
    m_leftOut = 0;
}

QStringList ImportedNames::warnings() const
{
    if (m_leftOut == 0)
        return m_lines;
    return m_lines + QStringList{QStringLiteral("%1 further names were changed in the same way").arg(m_leftOut)};
}
