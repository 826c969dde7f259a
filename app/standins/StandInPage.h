#pragma once

#include <QString>

class QWidget;

namespace StandInPage {
// Puts a centred grey note into an empty page that a later issue fills.
void addPlaceholder(QWidget *page, const QString &text);
} // namespace StandInPage
