/*
 * Makes the names and header items of one file read writable while keeping distinct names
 * distinct. take() remembers each changed name in m_changed and records who holds every kept
 * spelling in m_holders. A clashing spelling gets a numbered suffix through suffixed(), and
 * takeHeader() rewrites items in place. Each change adds one warning line through addLine(),
 * capped at MAX_LINES, and warnings() reports the rest as counts. clear() resets all of this state
 * before another read.
 */
#include "ImportedNames.h"

#include "OutsideText.h"

namespace {

// How many of the characters replaced in one name or item a warning names.
constexpr int MAX_CODES = 8;

QString replacedText(const QStringList &codes)
{
    return QStringLiteral("characters that cannot be written were removed or replaced (%1)")
        .arg(codes.join(QStringLiteral(", ")));
}

} // namespace

QString ImportedNames::take(const QString &name)
{
    // A name already changed returns its earlier result, so the file's repeats give the same kept
    // name and no second warning.
    const auto changed = m_changed.constFind(name);
    if (changed != m_changed.cend())
        return changed.value();

    const QString writable = OutsideText::writableName(name);
    QString kept = writable;
    QString suffix;
    // An empty name names nothing: it is never told apart.
    if (!writable.isEmpty()) {
        // If names A and B both become W, A keeps W and B gets "W (2)". The same name arriving
        // again finds itself as holder and keeps W.
        const auto holder = m_holders.constFind(writable);
        if (holder == m_holders.cend()) {
            m_holders.insert(writable, name);
        } else if (holder.value() != name) {
            kept = suffixed(writable, &suffix);
            m_holders.insert(kept, name);
        }
    }
    // An unchanged name gives no warning and is not put in m_changed; its repeats return the same
    // because m_holders already names it as holder.
    if (kept == name)
        return name;
    m_changed.insert(name, kept);

    QStringList what;
    // Only characters within the kept length are listed, since those past MAX_NAME_LENGTH were cut
    // rather than replaced; at most MAX_CODES are named.
    const QStringList replaced = OutsideText::unwritableCharacters(
        QStringView(name).first(qMin<qsizetype>(name.size(), OutsideText::MAX_NAME_LENGTH)), false, MAX_CODES);
    if (!replaced.isEmpty())
        what << replacedText(replaced);
    if (name.size() > OutsideText::MAX_NAME_LENGTH)
        what << QStringLiteral("it was cut to %1 characters").arg(OutsideText::MAX_NAME_LENGTH);
    if (!suffix.isEmpty()) {
        what << QStringLiteral("\"%1\" was added, as another name in the file is also written \"%2\"")
                    .arg(suffix, OutsideText::quoted(writable));
    }
    // A line past MAX_LINES is only counted, so that warnings() can sum it up.
    if (!addLine(QStringLiteral("The name \"%1\" was changed: %2")
                     .arg(OutsideText::quoted(kept), what.join(QStringLiteral("; ")))))
        ++m_namesLeftOut;
    return kept;
}

QList<InfoItem> ImportedNames::takeHeader(QList<InfoItem> items)
{
    for (InfoItem &item : items) {
        QStringList replaced;
        bool cut = false;
        bool changed = false;
        // One text of the item as kept; what it lost goes into the item's
        // one warning line.
        const auto keep = [&](const QString &text) {
            const QString kept = OutsideText::writableText(text);
            if (kept == text)
                return text;
            changed = true;
            // A text counts as cut only when it was longer than the limit and its kept form ends
            // in the ellipsis character U+2026.
            cut = cut || (text.size() > OutsideText::MAX_HEADER_LENGTH && kept.endsWith(QChar(0x2026)));
            const QStringView keptPart =
                QStringView(text).first(qMin<qsizetype>(text.size(), OutsideText::MAX_HEADER_LENGTH));
            // Codes are gathered across the key and every value of the item, without duplicates
            // and up to MAX_CODES, for the item's single line.
            for (const QString &code : OutsideText::unwritableCharacters(keptPart, true)) {
                if (!replaced.contains(code) && replaced.size() < MAX_CODES)
                    replaced << code;
            }
            return kept;
        };
        const QString key = keep(item.key());
        QList<QString> values;
        values.reserve(item.values().size());
        for (const QString &value : item.values())
            values.append(keep(value));
        // An item in which nothing changed stays as it was and gives no line.
        if (!changed)
            continue;
        item = InfoItem(key, values, item.type());

        QStringList what;
        if (!replaced.isEmpty())
            what << replacedText(replaced);
        if (cut)
            what << QStringLiteral("its text was cut to %1 characters").arg(OutsideText::MAX_HEADER_LENGTH);
        if (!addLine(QStringLiteral("The header item \"%1\" was changed: %2")
                         .arg(OutsideText::quoted(key), what.join(QStringLiteral("; ")))))
            ++m_itemsLeftOut;
    }
    return items;
}

void ImportedNames::clear()
{
    m_changed.clear();
    m_holders.clear();
    m_nextSuffix.clear();
    m_lines.clear();
    m_namesLeftOut = 0;
    m_itemsLeftOut = 0;
}

QStringList ImportedNames::warnings() const
{
    QStringList lines = m_lines;
    if (m_namesLeftOut > 0)
        lines << QStringLiteral("%1 further names were changed in the same way").arg(m_namesLeftOut);
    if (m_itemsLeftOut > 0)
        lines << QStringLiteral("%1 further header items were changed in the same way").arg(m_itemsLeftOut);
    return lines;
}

bool ImportedNames::addLine(const QString &line)
{
    if (m_lines.size() >= MAX_LINES)
        return false;
    m_lines << line;
    return true;
}

QString ImportedNames::suffixed(const QString &base, QString *suffix)
{
    // The number to try next is kept per base: many names written alike
    // cost one step each, not one per name before them.
    int &next = m_nextSuffix[base];
    // Numbering starts at 2, so the first clash gives "W (2)".
    next = qMax(next, 2);
    for (;; ++next) {
        *suffix = QStringLiteral(" (%1)").arg(next);
        // The suffix always shows whole: a long base gives way.
        qsizetype room = OutsideText::MAX_NAME_LENGTH - suffix->size();
        if (room < base.size() && room > 0 && base.at(room - 1).isHighSurrogate())
            --room;
        const QString candidate = base.left(room) + *suffix;
        if (!m_holders.contains(candidate)) {
            // Moving past the number just handed out lets the next clash on this base start beyond
            // it.
            ++next;
            return candidate;
        }
    }
}
