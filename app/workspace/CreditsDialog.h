#pragma once

#include <QDialog>

class QTextBrowser;

namespace Ui {
class CreditsDialog;
}

// The page of open-source components the program incorporates, with their
// licences. Owned by the About box.
class CreditsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CreditsDialog(QWidget *parent = nullptr);
    ~CreditsDialog() override;

    QTextBrowser *browser() const;

private:
    Ui::CreditsDialog *m_ui;
};
