#pragma once

#include <QMessageBox>

// The unsaved-changes question as a message box class: the main window
// keeps one among its common dialogs but asks its own question.
class SaveAnalysisDialog : public QMessageBox
{
    Q_OBJECT

public:
    explicit SaveAnalysisDialog(QWidget *parent = nullptr);
    ~SaveAnalysisDialog() override;

    void setTestName(const QString &name);
    void setScreenLocked(bool locked);
    void updateText();

private:
    QString m_testName;
    bool m_screenLocked;
};
