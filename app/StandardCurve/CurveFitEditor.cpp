/*
 * Wraps the form's fit combo box and "..." tool button as a cell editor. A user's activation,
 * setCurrentFit and the Set for All Analytes slot all emit editingFinished, so the delegate
 * commits and closes whichever of them happened.
 */
#include "CurveFitEditor.h"

#include "ui_CurveFitEditor.h"

CurveFitEditor::CurveFitEditor(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::CurveFitEditor)
{
    ui->setupUi(this);
    // activated, not currentIndexChanged: only a user's pick is a choice.
    connect(ui->m_comboBox, qOverload<int>(&QComboBox::activated), this, &CurveFitEditor::editingFinished);
    // The combo takes the keys typed into the cell that opened the editor.
    setFocusProxy(ui->m_comboBox);
}

CurveFitEditor::~CurveFitEditor()
{
    delete ui;
}

void CurveFitEditor::addFitOptions(const QList<CCurveFit::FitOption> &options)
{
    for (CCurveFit::FitOption option : options)
        ui->m_comboBox->addItem(CCurveFit::curveFitEnumToString(option));
}

QString CurveFitEditor::currentText() const
{
    return ui->m_comboBox->currentText();
}

CCurveFit::FitOption CurveFitEditor::currentFit() const
{
    return CCurveFit::curveFitStringToEnum(currentText());
}

void CurveFitEditor::setCurrentFit(const QString &fitText)
{
    ui->m_comboBox->setCurrentText(fitText);
    // Emits even when no entry matched the text, so a listener would commit the unchanged current
    // text.
    emit editingFinished();
}

void CurveFitEditor::addAction(QAction *action)
{
    ui->m_toolButton->addAction(action);
}

void CurveFitEditor::addActions(const QList<QAction *> &actions)
{
    ui->m_toolButton->addActions(actions);
}

void CurveFitEditor::on_actionSet_for_All_Analytes_triggered()
{
    // Handled as a finished choice, so the fit shown in the combo is committed and the editor
    // closed when this action is picked.
    emit editingFinished();
}
