#pragma once

#include <QDialog>

namespace Ui {
class EnableServiceModeDialog;
}

// Asks for the password that switches on a service mode; checks nothing
// itself. With canBePermanent the user may also make the change permanent.
class EnableServiceModeDialog : public QDialog
{
    Q_OBJECT

public:
    explicit EnableServiceModeDialog(bool canBePermanent, QWidget *parent = nullptr);
    ~EnableServiceModeDialog() override;

    QString password() const;
    bool isPermanent() const;

private:
    Ui::EnableServiceModeDialog *m_ui;
};
