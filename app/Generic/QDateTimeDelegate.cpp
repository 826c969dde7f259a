/*
 * Turns date-time values, or unsigned second counts, into text in a chosen time spec and Qt date
 * format. Anything else is shown as the base delegate shows it.
 */
#include "QDateTimeDelegate.h"

#include <QDateTime>

QDateTimeDelegate::QDateTimeDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QDateTimeDelegate::~QDateTimeDelegate() = default;

Qt::DateFormat QDateTimeDelegate::dateFormat() const
{
    return m_dateFormat;
}

void QDateTimeDelegate::setDateFormat(Qt::DateFormat dateFormat)
{
    m_dateFormat = dateFormat;
}

Qt::TimeSpec QDateTimeDelegate::timeSpec() const
{
    return m_timeSpec;
}

void QDateTimeDelegate::setTimeSpec(const Qt::TimeSpec &timeSpec)
{
    m_timeSpec = timeSpec;
}

QString QDateTimeDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    QDateTime dateTime;
    // A value that converts to QDateTime is taken as one; only otherwise is it tried as unsigned
    // seconds, read as local time.
    if (value.canConvert<QDateTime>()) {
        dateTime = value.toDateTime();
    } else if (value.canConvert<uint>()) {
        bool ok = false;
        const uint seconds = value.toUInt(&ok);
        if (ok)
            dateTime = QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::LocalTime);
    }
    // A failed conversion, or a value that is neither, leaves the date invalid and falls back to
    // the default text.
    if (!dateTime.isValid())
        return QStyledItemDelegate::displayText(value, locale);
    // Specs other than LocalTime and UTC keep the spec the value came with.
    if (m_timeSpec == Qt::LocalTime)
        dateTime = dateTime.toLocalTime();
    else if (m_timeSpec == Qt::UTC)
        dateTime = dateTime.toUTC();
    return dateTime.toString(m_dateFormat);
}
