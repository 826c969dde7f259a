#pragma once

#include <QDialog>

class CreditsDialog;

namespace Ui {
class QAboutDialog;
}

// The About box: product name, version and build. Built once by the main
// window and shown again each time; owns the one credits window its
// open-source link shows.
class QAboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit QAboutDialog(QWidget *parent = nullptr);
    ~QAboutDialog() override;

    CreditsDialog *creditsDialog() const;
    // " (Build " + number + " " + date + ")", fixed when the program is built.
    static QString buildText();

private slots:
    void openLink(QString link) const;
    void on_m_openSourceLabel_linkActivated(QString link);

private:
    CreditsDialog *m_creditsDialog;
    Ui::QAboutDialog *m_ui;
};
