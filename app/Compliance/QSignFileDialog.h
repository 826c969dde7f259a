#pragma once

#include <QDialog>
#include <QSharedPointer>
#include <QString>

class CTest;

namespace Ui {
class QSignFileDialog;
}

// Applies an electronic signature to a test: saves it first when it has
// unsaved changes, asks the security policy to sign, then makes the
// signature final (undo history cleared, signature record appended, test
// saved again).
class QSignFileDialog : public QDialog
{
    Q_OBJECT

public:
    explicit QSignFileDialog(QSharedPointer<CTest> test, QWidget *parent = nullptr);
    ~QSignFileDialog() override;

    // First, middle and last name joined by single blanks (empty parts kept).
    QString displayName() const { return m_displayName; }

public slots:
    void accept() override;

private:
    QString m_displayName;
    QSharedPointer<CTest> m_test;
    Ui::QSignFileDialog *m_ui;
};
