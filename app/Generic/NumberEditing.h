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

// An editor starts from the stored value shown at the edit precision, so
// writing back what it holds when the user changed nothing would round the
// stored number. A delegate marks the editor once it has filled it
// (setEditorData) and writes nothing in setModelData while the editor still
// holds what it was given. Works on any editor with a user property (a line
// edit's text, a spin box's value); an editor never marked counts as changed.
void markEditorStart(QWidget *editor);
bool editorUnchanged(const QWidget *editor);

} // namespace NumberEditing
