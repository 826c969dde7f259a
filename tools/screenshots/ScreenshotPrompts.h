#pragma once

#include "UserPrompts.h"

#include <QDir>
#include <QString>

// The screenshot program's prompt seam: every box and modal dialog is built,
// shown offscreen, written to a PNG and answered without a modal loop.
class ScreenshotPrompts : public UserPrompts
{
public:
    explicit ScreenshotPrompts(const QDir &outDir);

    // The name of the next picture and the answer of the next box.
    void expect(const QString &name, QMessageBox::StandardButton answer = QMessageBox::Cancel,
                int dialogResult = 0);
    QStringList written() const;
    // "picture: title" of every message box (with details or not), whose
    // frame offscreen has none.
    QStringList boxTitles() const;
    // The answer to the "Source Data Type" question: the generic input
    // template when true, else the Bio-Plex export. The question is pictured
    // under a name of its own, so the next expected box keeps its name.
    void setWorkbookKind(bool generic);

    QMessageBox::StandardButton message(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                        const QString &text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton,
                                        Qt::TextFormat textFormat = Qt::PlainText) override;
    QMessageBox::StandardButton detailedMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                                const QString &text, const QString &detailedText,
                                                QMessageBox::StandardButtons buttons,
                                                Qt::TextFormat textFormat = Qt::PlainText) override;
    QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                         QString *selectedFilter) override;
    QString saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                         QString *selectedFilter) override;
    QString existingDirectory(QWidget *parent, const QString &caption, const QString &dir) override;
    int exec(QDialog *dialog) override;

private:
    QString takeName(const QString &fallback);

    QDir m_outDir;
    QString m_nextName;
    QMessageBox::StandardButton m_nextAnswer = QMessageBox::Cancel;
    int m_nextDialogResult = 0;
    bool m_genericWorkbook = false;
    int m_unnamed = 0;
    QStringList m_written;
    QStringList m_boxTitles;
};

// Writes the widget's picture as OUTDIR/name.png; false when it could not.
bool writeGrab(QWidget *widget, const QDir &outDir, const QString &name, QStringList *written);
