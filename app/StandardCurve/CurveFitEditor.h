#pragma once

#include "CCurveFit.h"

#include <QList>
#include <QWidget>

class QAction;

namespace Ui {
class CurveFitEditor;
}

// The editor of a fit cell: a combo box of the offered fits and a "..."
// button whose menu holds actions its owner supplies. Reports a finished
// choice with editingFinished(). Made per edit by CurveFitPickerDelegate.
class CurveFitEditor : public QWidget
{
    Q_OBJECT

public:
    explicit CurveFitEditor(QWidget *parent = nullptr);
    ~CurveFitEditor() override;

    // One entry per option, in list order: the option's text only.
    void addFitOptions(const QList<CCurveFit::FitOption> &options);
    QString currentText() const;
    CCurveFit::FitOption currentFit() const;
    // Makes the entry of that text current (a text no entry has leaves the
    // combo as it was) and reports editingFinished().
    void setCurrentFit(const QString &fitText);
    // The "..." menu lists the actions in the order added; not owned.
    void addAction(QAction *action);
    void addActions(const QList<QAction *> &actions);

signals:
    // The user chose an entry, or the current fit was set.
    void editingFinished();

public slots:
    void on_actionSet_for_All_Analytes_triggered();

private:
    Ui::CurveFitEditor *ui;
};
