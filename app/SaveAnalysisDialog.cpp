/*
 * A message box whose text and buttons are rebuilt by updateText each time the test name or the
 * screen-locked flag changes. The name starts as "Test" until setTestName supplies another.
 */
#include "SaveAnalysisDialog.h"

SaveAnalysisDialog::SaveAnalysisDialog(QWidget *parent)
    : QMessageBox(parent)
    , m_testName(QStringLiteral("Test"))
    , m_screenLocked(false)
{
    // The question names the test, whose name came from a file or the user.
    setTextFormat(Qt::PlainText);
}

SaveAnalysisDialog::~SaveAnalysisDialog() = default;

void SaveAnalysisDialog::setTestName(const QString &name)
{
    m_testName = name;
    updateText();
}

void SaveAnalysisDialog::setScreenLocked(bool locked)
{
    m_screenLocked = locked;
    updateText();
}

void SaveAnalysisDialog::updateText()
{
    // When the screen is locked, saving is not offered, and Cancel is the safer default.
    if (m_screenLocked) {
        setText(tr("There are unsaved changes to ") + m_testName + tr(". Discard changes and exit?"));
        setStandardButtons(QMessageBox::Discard | QMessageBox::Cancel);
        setDefaultButton(QMessageBox::Cancel);
    } else {
        // Otherwise all three choices are offered, with Save as the default.
        setText(tr("Want to save your changes to ") + m_testName + QStringLiteral("?"));
        setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        setDefaultButton(QMessageBox::Save);
    }
}
