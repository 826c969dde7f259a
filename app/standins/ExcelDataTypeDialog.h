#pragma once

#include <QDialog>

class QRadioButton;

// Stand-in for the question which kind of Excel file is being opened, until
// the real dialog lands: the generic input template or a Bio-Plex export.
class ExcelDataTypeDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ExcelDataTypeDialog(QWidget *parent = nullptr);
    ~ExcelDataTypeDialog() override;

    bool genericInputFileSelected() const;
    void setGenericInputFileSelected(bool generic);

private:
    QRadioButton *m_genericButton;
    QRadioButton *m_bioPlexButton;
};
