/*
 * Shows the About box with the application version and a build label. The tech-support link opens
 * in the system's handler, and the open-source link shows the credits window.
 */
#include "QAboutDialog.h"
#include "ui_QAboutDialog.h"

#include "BuildInfo.h"
#include "CreditsDialog.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

QAboutDialog::QAboutDialog(QWidget *parent)
    : QDialog(parent)
    , m_creditsDialog(nullptr)
    , m_ui(new Ui::QAboutDialog)
{
    m_ui->setupUi(this);
    // Parented to the dialog, so it is deleted with it; the same window is shown on every click.
    m_creditsDialog = new CreditsDialog(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_ui->m_versionValue->setText(QCoreApplication::applicationVersion());
    m_ui->m_builtOnValue->setText(buildText());
    connect(m_ui->m_techSupportLabel, &QLabel::linkActivated, this, &QAboutDialog::openLink);
}

QAboutDialog::~QAboutDialog()
{
    delete m_ui;
}

CreditsDialog *QAboutDialog::creditsDialog() const
{
    return m_creditsDialog;
}

QString QAboutDialog::buildText()
{
    return QStringLiteral(" (Build ") + BuildInfo::buildNumber() + QLatin1Char(' ') + BuildInfo::buildDate()
        + QLatin1Char(')');
}

void QAboutDialog::openLink(QString link) const
{
    // Tolerant mode lets a link with stray spaces or unescaped characters still parse.
    QDesktopServices::openUrl(QUrl(link, QUrl::TolerantMode));
}

void QAboutDialog::on_m_openSourceLabel_linkActivated(QString)
{
    m_creditsDialog->show();
}
