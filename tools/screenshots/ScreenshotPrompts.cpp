/*
 * Stands in for the program's user prompts while pictures are taken: each message box or dialog is
 * shown without a modal loop, grabbed into the output folder under the name set by the last expect
 * call, and answered from the stored answer. Each expectation is used once, because takeName
 * clears the name, a box resets the answer to Cancel and a dialog resets its result to 0. An
 * unplanned prompt is therefore saved under an unexpected-N- name and gets a cancelling answer.
 * File and folder choosers return an empty string and picture nothing.
 */
#include "ScreenshotPrompts.h"

#include "ExcelDataTypeDialog.h"

#include <QApplication>
#include <QDialog>
#include <QPixmap>
#include <QRadioButton>

// processEvents lets a newly shown widget lay out and paint before grab(); a null widget or a
// failed save returns false and adds nothing, and written may be null.
bool writeGrab(QWidget *widget, const QDir &outDir, const QString &name, QStringList *written)
{
    if (!widget)
        return false;
    QApplication::processEvents();
    const QString path = outDir.filePath(name + QStringLiteral(".png"));
    if (!widget->grab().save(path)) {
        qWarning().noquote() << QStringLiteral("Could not write ") + path;
        return false;
    }
    if (written)
        written->append(path);
    return true;
}

ScreenshotPrompts::ScreenshotPrompts(const QDir &outDir)
    : m_outDir(outDir)
{
}

void ScreenshotPrompts::expect(const QString &name, QMessageBox::StandardButton answer, int dialogResult)
{
    m_nextName = name;
    m_nextAnswer = answer;
    m_nextDialogResult = dialogResult;
}

QStringList ScreenshotPrompts::written() const
{
    return m_written;
}

QStringList ScreenshotPrompts::boxTitles() const
{
    return m_boxTitles;
}

void ScreenshotPrompts::setWorkbookKind(bool generic)
{
    m_genericWorkbook = generic;
}

QString ScreenshotPrompts::takeName(const QString &fallback)
{
    QString name = m_nextName;
    m_nextName.clear();
    if (name.isEmpty())
        name = QStringLiteral("unexpected-%1-").arg(++m_unnamed) + fallback;
    return name;
}

QMessageBox::StandardButton ScreenshotPrompts::message(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                                       const QString &text, QMessageBox::StandardButtons buttons,
                                                       QMessageBox::StandardButton defaultButton,
                                                       Qt::TextFormat textFormat)
{
    QMessageBox box(icon, title, QString(), buttons, parent);
    box.setTextFormat(textFormat);
    box.setText(text);
    box.setDefaultButton(defaultButton);
    box.show();
    const QString name = takeName(QStringLiteral("message"));
    writeGrab(&box, m_outDir, name, &m_written);
    // Offscreen boxes have no frame, so the title is recorded beside the picture's name.
    m_boxTitles << name + QStringLiteral(": ") + title;
    const QMessageBox::StandardButton answer = m_nextAnswer;
    m_nextAnswer = QMessageBox::Cancel;
    // The stored answer is returned only when the box offers that button, and otherwise the
    // default button is; an expected Yes on a box offering only Ok returns the default.
    return (buttons & answer) ? answer : defaultButton;
}

QMessageBox::StandardButton ScreenshotPrompts::detailedMessage(QWidget *parent, QMessageBox::Icon icon,
                                                               const QString &title, const QString &text,
                                                               const QString &detailedText,
                                                               QMessageBox::StandardButtons buttons,
                                                               Qt::TextFormat textFormat)
{
    QMessageBox box(icon, title, QString(), buttons, parent);
    box.setTextFormat(textFormat);
    box.setText(text);
    box.setDetailedText(detailedText);
    box.show();
    const QString name = takeName(QStringLiteral("message"));
    writeGrab(&box, m_outDir, name, &m_written);
    m_boxTitles << name + QStringLiteral(": ") + title;
    const QMessageBox::StandardButton answer = m_nextAnswer;
    m_nextAnswer = QMessageBox::Cancel;
    // This box has no default button, so an answer the box does not offer yields NoButton.
    return (buttons & answer) ? answer : QMessageBox::NoButton;
}

QString ScreenshotPrompts::openFileName(QWidget *, const QString &, const QString &, const QString &, QString *)
{
    // An empty path is what a cancelled chooser gives, and the other two choosers return the same.
    return QString();
}

QString ScreenshotPrompts::saveFileName(QWidget *, const QString &, const QString &, const QString &, QString *)
{
    return QString();
}

QString ScreenshotPrompts::existingDirectory(QWidget *, const QString &, const QString &)
{
    return QString();
}

int ScreenshotPrompts::exec(QDialog *dialog)
{
    if (!dialog)
        return QDialog::Rejected;
    // For the Source Data Type question, the radio button of the configured kind is checked, the
    // dialog is pictured under its own 03a name and accepted, and takeName is not called, so a
    // pending expected name stays for the next prompt.
    if (qobject_cast<ExcelDataTypeDialog *>(dialog)) {
        const QString choice = m_genericWorkbook ? QStringLiteral("m_genericInputBox")
                                                 : QStringLiteral("m_bioPlexMultiBox");
        if (auto *button = dialog->findChild<QRadioButton *>(choice))
            button->setChecked(true);
        dialog->show();
        writeGrab(dialog, m_outDir,
                  QStringLiteral("03a-source-data-type-")
                      + (m_genericWorkbook ? QStringLiteral("generic") : QStringLiteral("bioplex")),
                  &m_written);
        dialog->hide();
        return QDialog::Accepted;
    }
    dialog->show();
    // Other dialogs fall back to their objectName when nothing is expected, and return the
    // expected result, or 0 (QDialog::Rejected) when none was set.
    writeGrab(dialog, m_outDir, takeName(dialog->objectName()), &m_written);
    dialog->hide();
    const int result = m_nextDialogResult;
    m_nextDialogResult = 0;
    return result;
}
