/*
 * Dialog that loads the credits HTML from the resources into a read-only text browser. Links open
 * externally, and browser exposes that browser.
 */
#include "CreditsDialog.h"
#include "ui_CreditsDialog.h"

#include <QUrl>

CreditsDialog::CreditsDialog(QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::CreditsDialog)
{
    m_ui->setupUi(this);
    m_ui->textBrowser->setReadOnly(true);
    m_ui->textBrowser->setOpenExternalLinks(true);
    m_ui->textBrowser->setSource(QUrl(QStringLiteral("qrc:/html/credits.html")));
}

CreditsDialog::~CreditsDialog()
{
    delete m_ui;
}

QTextBrowser *CreditsDialog::browser() const
{
    return m_ui->textBrowser;
}
