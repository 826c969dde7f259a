#include "OutsideText.h"

namespace OutsideText {

namespace {

const QChar ELLIPSIS(0x2026);
const QChar REPLACEMENT(QChar::ReplacementCharacter);

// The first length UTF-16 units, one fewer where the cut would part a
// surrogate pair.
QStringView head(QStringView text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    if (length > 0 && text.at(length - 1).isHighSurrogate() && text.at(length).isLowSurrogate())
        --length;
    return text.first(length);
}

enum class Fate { Keep, Drop, Replace };

// What becomes of one UTF-16 unit that is not half of a surrogate pair.
Fate fateOf(char16_t unit, bool lineBreaksStay)
{
    // C0 and C1 controls and DEL. XML 1.0 holds no C0 control but tab and
    // the line breaks; the line breaks stay only in texts that have lines.
    if (unit < 0x20 || (unit >= 0x7f && unit <= 0x9f)) {
        if (unit == u'\t' || (lineBreaksStay && (unit == u'\n' || unit == u'\r')))
            return Fate::Keep;
        return Fate::Drop;
    }
    // A lone surrogate has no UTF-8 form; U+FFFE and U+FFFF are no XML
    // characters.
    if (QChar::isSurrogate(unit) || unit == 0xfffe || unit == 0xffff)
        return Fate::Replace;
    return Fate::Keep;
}

bool isPair(QStringView text, qsizetype i)
{
    return text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
}

// The text with every unit dropped or replaced as fateOf says, at most
// limit units long (a pair that would not fit whole is left out).
QString writable(const QString &text, bool lineBreaksStay, qsizetype limit)
{
    // A text that needs nothing is returned as it is (shared, not copied).
    bool clean = text.size() <= limit;
    for (qsizetype i = 0; clean && i < text.size(); ++i) {
        if (isPair(text, i))
            ++i;
        else if (fateOf(text.at(i).unicode(), lineBreaksStay) != Fate::Keep)
            clean = false;
    }
    if (clean)
        return text;

    QString result;
    result.reserve(qMin(text.size(), limit));
    for (qsizetype i = 0; i < text.size() && result.size() < limit; ++i) {
        const QChar c = text.at(i);
        if (isPair(text, i)) {
            if (result.size() + 2 > limit)
                break;
            result.append(c);
            result.append(text.at(++i));
            continue;
        }
        switch (fateOf(c.unicode(), lineBreaksStay)) {
        case Fate::Keep:
            result.append(c);
            break;
        case Fate::Replace:
            result.append(REPLACEMENT);
            break;
        case Fate::Drop:
            break;
        }
    }
    return result;
}

} // namespace

QString cut(const QString &text, int length)
{
    if (text.size() <= length)
        return text;
    if (length <= 0)
        return QString();
    return head(text, length - 1).toString() + ELLIPSIS;
}

QString forChart(const QString &text)
{
    return cut(text, CHART_LENGTH).toHtmlEscaped();
}

QString quoted(const QString &text)
{
    return cut(text, QUOTED_LENGTH);
}

QString writableName(const QString &name)
{
    return writable(name, false, MAX_NAME_LENGTH);
}

QString writableText(const QString &text)
{
    // Two units over the length: enough to know that the text goes on.
    return cut(writable(text, true, MAX_HEADER_LENGTH + 2), MAX_HEADER_LENGTH);
}

QStringList unwritableCharacters(QStringView text, bool lineBreaksStay, int limit)
{
    QStringList found;
    for (qsizetype i = 0; i < text.size() && found.size() < limit; ++i) {
        if (isPair(text, i)) {
            ++i;
            continue;
        }
        const char16_t unit = text.at(i).unicode();
        if (fateOf(unit, lineBreaksStay) == Fate::Keep)
            continue;
        const QString code = QStringLiteral("U+%1").arg(uint(unit), 4, 16, QLatin1Char('0')).toUpper();
        if (!found.contains(code))
            found << code;
    }
    return found;
}

QString forToolTip(const QString &text)
{
    if (text.isEmpty())
        return text;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace OutsideText
