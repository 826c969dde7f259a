#pragma once

#include "NumberText.h"

#include <QLocale>
#include <QString>

#include <optional>

class QLineEdit;
class QWidget;

// Helpers shared by the number delegates (the reading of text is in
// NumberText.h, widget-free).
namespace NumberEditing {

// A line edit for numbers of 0 or more with the given decimals, and at most
// top when one is given; its validator reads the editor's locale.
QLineEdit *createNumberEditor(QWidget *parent, int decimals, std::optional<double> top = std::nullopt);
// The editor's locale without group separators: what a number editor shows
// and parses.
QLocale editorLocale(const QWidget *editor);
// The text as a double in the editor's locale; 0 when it does not parse.
double parseEditorText(const QLineEdit *editor);

} // namespace NumberEditing
