#pragma once

#include <QList>
#include <QString>
#include <QValidator>

// Accepts only texts of a fixed list; a beginning of one is Intermediate.
class StringListValidator : public QValidator
{
    Q_OBJECT

public:
    explicit StringListValidator(QObject *parent = nullptr);

    QList<QString> options() const;
    void setOptions(const QList<QString> &options);

    State validate(QString &input, int &pos) const override;

private:
    QList<QString> m_options;
};
