/*
 * Decides a page export's report options from the stored column option of the report key, plus the
 * ask-for-analytes setting for the single-analyte Excel report. It opens ReportOptionsDialog only
 * when one of these calls for it. Both entry points share runDialog, which reads the answers
 * before scheduling the dialog's deletion. They also share storeColumnAnswer, which persists the
 * column answer when don't-ask-again is ticked.
 */
#include "PageReportOptions.h"

#include "CAnalytes.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "ReportOptionsDialog.h"
#include "UserPrompts.h"

#include <QPointer>

namespace PageReportOptions {

namespace {

CUserConfigurationFile::ReportColumnOption storedColumnOption(const CUserConfigurationFile *settings,
                                                              const QString &reportKey)
{
    // No settings, as when there is no test, reads as AsDisplayed, the same default as a key with
    // no stored option.
    if (!settings)
        return CUserConfigurationFile::AsDisplayed;
    return settings->getReportColumnOptions().value(reportKey, CUserConfigurationFile::AsDisplayed);
}

void storeColumnAnswer(CUserConfigurationFile *settings, const QString &reportKey, bool columnsAsDisplayed)
{
    if (!settings)
        return;
    // A ticked box stores the opposite answer as AllColumns, never AskMe, so the question is not
    // asked again for this key.
    settings->setReportColumnOption(reportKey, columnsAsDisplayed ? CUserConfigurationFile::AsDisplayed
                                                                  : CUserConfigurationFile::AllColumns);
    settings->writeSettings(QString());
}

struct DialogAnswers
{
    bool accepted = false;
    bool columnsAsDisplayed = true;
    bool dontAskAgain = false;
    QList<QString> analytes;
};

// Runs the dialog's modal loop and reads its answers; the dialog goes once
// the caller's event loop turns again.
DialogAnswers runDialog(QWidget *parent, const QSharedPointer<CTest> &test, bool askColumns, bool askAnalytes,
                        bool giveTest)
{
    // QPointer because the dialog can be destroyed while its modal loop runs. In that case a
    // default DialogAnswers, with accepted false, is returned and the caller treats it as a
    // cancel.
    QPointer<ReportOptionsDialog> dialog = new ReportOptionsDialog(askColumns, askAnalytes, parent);
    if (giveTest)
        dialog->setTest(test);
    DialogAnswers answers;
    answers.accepted = UserPrompts::instance()->exec(dialog) == QDialog::Accepted;
    if (!dialog)
        return DialogAnswers();
    // On a rejected dialog only accepted is meaningful; the other answers keep their defaults.
    if (answers.accepted) {
        answers.columnsAsDisplayed = dialog->columnsAsDisplayed();
        answers.dontAskAgain = dialog->dontAskAgain();
        answers.analytes = dialog->selectedAnalyteNames();
    }
    dialog->deleteLater();
    return answers;
}

} // namespace

Options ask(QWidget *parent, const QSharedPointer<CTest> &test, const QString &reportKey, bool singleAnalyteView,
            bool &cancelled)
{
    cancelled = false;
    Options options;
    // By default the report covers every current analyte name; without an analyte list the list
    // stays empty.
    if (test && test->analyteList())
        options.analytes = test->analyteList()->currentNames();
    CUserConfigurationFile *settings = test ? test->userConfigurationFile().data() : nullptr;
    const CUserConfigurationFile::ReportColumnOption stored = storedColumnOption(settings, reportKey);
    const bool askColumns = stored == CUserConfigurationFile::AskMe;
    // Analytes are asked only for the Excel key in the single-analyte view, and only when that
    // key's setting is true; a missing entry counts as false.
    const bool askAnalytes = singleAnalyteView && reportKey == CUserConfigurationFile::EXCEL_REPORT_KEY && settings
        && settings->getAskForAnalytesSettings().value(CUserConfigurationFile::EXCEL_REPORT_KEY, false);
    // For example, stored AllColumns gives false and AsDisplayed gives true; AskMe gives false
    // until the dialog answers.
    options.columnsAsDisplayed = stored == CUserConfigurationFile::AsDisplayed;
    if (!askColumns && !askAnalytes)
        return options;

    const DialogAnswers answers = runDialog(parent, test, askColumns, askAnalytes, true);
    if (!answers.accepted) {
        cancelled = true;
        // A cancel returns empty Options, not the defaults built above, with cancelled set.
        return Options();
    }
    if (askAnalytes)
        options.analytes = answers.analytes;
    // A dialog without its column tab answers with the tab's defaults, which
    // must not override, nor be stored over, what the user chose before.
    if (askColumns) {
        options.columnsAsDisplayed = answers.columnsAsDisplayed;
        if (answers.dontAskAgain)
            storeColumnAnswer(settings, reportKey, answers.columnsAsDisplayed);
    }
    return options;
}

bool askColumnsAsDisplayed(const QSharedPointer<CTest> &test, const QString &reportKey, bool &cancelled)
{
    cancelled = false;
    CUserConfigurationFile *settings = test ? test->userConfigurationFile().data() : nullptr;
    const CUserConfigurationFile::ReportColumnOption stored = storedColumnOption(settings, reportKey);
    if (stored != CUserConfigurationFile::AskMe)
        return stored == CUserConfigurationFile::AsDisplayed;
    // No parent is given, and the test is withheld, so the analytes tab has nothing to list.
    const DialogAnswers answers = runDialog(nullptr, test, true, true, false);
    if (!answers.accepted) {
        cancelled = true;
        return false;
    }
    if (answers.dontAskAgain)
        storeColumnAnswer(settings, reportKey, answers.columnsAsDisplayed);
    return answers.columnsAsDisplayed;
}

} // namespace PageReportOptions
