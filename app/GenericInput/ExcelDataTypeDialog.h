#pragma once

#include <QDialog>

namespace Ui {
class ExcelDataTypeDialog;
}

// Asks which kind of workbook a ".xls" or ".xlsx" file is: a Bio-Plex
// multi-analyte export or the generic input template. The main window keeps
// one and shows it for every spreadsheet, so the last choice stays checked.
class ExcelDataTypeDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ExcelDataTypeDialog(QWidget *parent = nullptr);
    ~ExcelDataTypeDialog() override;

    bool genericInputFileSelected() const;
    bool bioPlexMultiAnalyteFileSelected() const;

private:
    Ui::ExcelDataTypeDialog *m_ui;
};
