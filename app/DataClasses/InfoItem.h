#pragma once

#include <QList>
#include <QString>

// One item of an input file's header, as the test information page shows
// it: a key with a text, a table or a multi-line text. A plain value type
// kept by the test.
class InfoItem
{
public:
    enum InfoType : int {
        // The first value, read-only in one line.
        SingleValue = 0,
        // Cells row by row; the first row holds the headings and a value that
        // is a single line feed ends each row.
        Table = 1,
        // The first value, read-only as plain text.
        MultiLine = 2
    };

    InfoItem();
    InfoItem(const QString &key, const QString &value);
    InfoItem(const QString &key, const QList<QString> &values, const InfoType &type);

    void setKey(const QString &key);
    void setInfoType(const InfoType &type);
    void appendValue(const QString &value);
    void appendValues(const QList<QString> &values);
    // Removes and returns the first value; "" and no change on an item
    // without values.
    QString popValue();
    // The key does not count.
    bool isEmpty() const;

    QString key() const;
    QList<QString> values() const;
    InfoType type() const;
    // The first value, or "".
    QString value() const;

private:
    QString m_key;
    QList<QString> m_values;
    InfoType m_type = SingleValue;
};
