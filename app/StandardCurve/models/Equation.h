#pragma once

#include <QObject>
#include <QString>

// One equation's TeX text as a property that views can follow. setText()
// always announces the text (a view may need to redraw the same formula);
// a write through the meta-object system announces only a change.
class Equation : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE writeText NOTIFY textChanged)

public:
    explicit Equation(QObject *parent = nullptr);

    QString text() const;
    void setText(const QString &text);

signals:
    void textChanged(const QString &text);

private:
    void writeText(const QString &text);

    QString m_text;
};
