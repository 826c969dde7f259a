#pragma once

#include <QStyledItemDelegate>

// Date-time cells, also seconds since the epoch, shown in one time spec
// (UTC unless told otherwise) in one Qt date format.
class QDateTimeDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit QDateTimeDelegate(QObject *parent = nullptr);
    ~QDateTimeDelegate() override;

    Qt::DateFormat dateFormat() const;
    void setDateFormat(Qt::DateFormat dateFormat);
    Qt::TimeSpec timeSpec() const;
    void setTimeSpec(const Qt::TimeSpec &timeSpec);

    QString displayText(const QVariant &value, const QLocale &locale) const override;

private:
    Qt::DateFormat m_dateFormat = Qt::TextDate;
    Qt::TimeSpec m_timeSpec = Qt::UTC;
};
