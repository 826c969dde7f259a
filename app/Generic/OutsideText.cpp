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

bool isDropped(char16_t unit)
{
    // C0 and C1 controls and DEL; tab stays, as the formats write it.
    return unit != u'\t' && (unit < 0x20 || (unit >= 0x7f && unit <= 0x9f));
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
    // A name that needs nothing is returned as it is (shared, not copied).
    bool clean = name.size() <= MAX_NAME_LENGTH;
    for (qsizetype i = 0; clean && i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (isDropped(c.unicode()))
            clean = false;
        else if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            clean = false;
    }
    if (clean)
        return name;

    QString result;
    result.reserve(qMin<qsizetype>(name.size(), MAX_NAME_LENGTH));
    for (qsizetype i = 0; i < name.size() && result.size() < MAX_NAME_LENGTH; ++i) {
        const QChar c = name.at(i);
        if (isDropped(c.unicode()))
            continue;
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            // A pair that would not fit whole is left out.
            if (result.size() + 2 > MAX_NAME_LENGTH)
                break;
            result.append(c);
            result.append(name.at(++i));
        } else if (c.isSurrogate()) {
            result.append(REPLACEMENT);
        } else {
            result.append(c);
        }
    }
    return result;
}

QString forToolTip(const QString &text)
{
    if (text.isEmpty())
        return text;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace OutsideText
