/*
 * Puts one centred, word-wrapped, grey 16-pixel label into a new vertical layout on the given
 * page.
 */
#include "StandInPage.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace StandInPage {

void addPlaceholder(QWidget *page, const QString &text)
{
    // The layout installs itself on the page, so the page must not already have one; Qt refuses a
    // second layout.
    auto *layout = new QVBoxLayout(page);
    auto *label = new QLabel(text, page);
    label->setObjectName(QStringLiteral("m_placeholderLabel"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: gray; font-size: 16px;"));
    layout->addWidget(label);
}

} // namespace StandInPage
