/*
 * Fills the group dialog from the wells being grouped and keeps a CReplicateData in step with its
 * widgets. InitializeDialog resets that data, then takes the sequence and count from how the wells
 * are laid out and the dilution settings from the group type. Each spin box, radio button and
 * checkbox slot writes its change straight into the data, and accept() rereads both spin boxes
 * before closing. replicateData() returns a copy that holds each analyte's highest concentration
 * from the dilution model. Dilution factors are remembered per group type while the dialog is
 * reused.
 */
#include "EditReplicatesDialog.h"
#include "ui_EditReplicatesDialog.h"

#include "CUserRoles.h"
#include "OutsideText.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QStyledItemDelegate>

namespace {
const int MAX_NAME_LENGTH = 100;
}

EditReplicatesDialog::EditReplicatesDialog(QWidget *parent)
    : QDialog(parent), ui(new Ui::EditReplicatesDialog), m_groupNames(new QStringListModel(this))
{
    ui->setupUi(this);
    ui->m_groupComboBox->setModel(m_groupNames);
    ui->m_groupComboBox->lineEdit()->setMaxLength(MAX_NAME_LENGTH);
    ui->m_appendMsgWidget->hide();
}

EditReplicatesDialog::~EditReplicatesDialog()
{
    delete ui;
}

void EditReplicatesDialog::InitializeDialog(const QString &proposedName, const QList<QString> &groupNames,
                                            CGroupData::GroupType type, const QList<CWellLocation> &locations,
                                            int largestCount)
{
    m_replicateData = CReplicateData();
    m_type = type;
    m_locations = locations;
    m_largestCount = largestCount;
    m_groupNames->setStringList(groupNames);

    ui->m_groupComboBox->lineEdit()->setMaxLength(MAX_NAME_LENGTH);
    ui->m_groupComboBox->setCurrentText(proposedName);
    // Called directly so the append notice and the OK button match the proposed name, whether or
    // not setting the text emitted editTextChanged.
    on_m_groupComboBox_editTextChanged(ui->m_groupComboBox->currentText());

    switch (type) {
    case CGroupData::StandardCurve:
        ui->m_groupNameLabel->setText(QStringLiteral("Standard Group Name: "));
        break;
    case CGroupData::Control:
        ui->m_groupNameLabel->setText(QStringLiteral("Control Group Name: "));
        break;
    default:
        ui->m_groupNameLabel->setText(QStringLiteral("Unknown Group Name: "));
        break;
    }
    initializeReplicatePattern();
    initializeDilution();
}

void EditReplicatesDialog::initializeReplicatePattern()
{
    // The first two wells decide the direction: the same row means the replicates run across,
    // otherwise down. With fewer than two wells the sequence keeps the value of the reset data and
    // the radio buttons stay as they were.
    if (m_locations.size() >= 2) {
        if (m_locations.at(0).row() == m_locations.at(1).row()) {
            m_replicateData.setSequence(CReplicateData::Horizontal);
            ui->m_HorizontalRadioButton->setChecked(true);
        } else {
            m_replicateData.setSequence(CReplicateData::Vertical);
            ui->m_VerticalRadioButton->setChecked(true);
        }
    }
    // The count is how many wells share the first well's row (across) or column (down). Example:
    // A1, A2, A3, B1, B2, B3 runs across and counts 3; A1, B1, A2, B2 runs down and counts 2. No
    // wells gives 1.
    int count = 1;
    if (!m_locations.isEmpty()) {
        const CWellLocation first = m_locations.first();
        const bool horizontal = m_replicateData.sequence() == CReplicateData::Horizontal;
        for (int i = 1; i < m_locations.size(); ++i) {
            if (horizontal ? m_locations.at(i).row() == first.row() : m_locations.at(i).col() == first.col())
                ++count;
        }
    }
    m_replicateData.setCount(count);
    ui->m_ReplicateCountSpinBox->setValue(count);
    ui->m_ReplicateCountSpinBox->setMaximum(m_largestCount);
}

void EditReplicatesDialog::initializeDilution()
{
    // Unknowns get no order, blank or concentrations: those widgets are hidden, and the data keeps
    // the order and blank flag of its reset state.
    if (m_type == CGroupData::Unknown) {
        setStandardControlDilutionOptionsVisible(false);
        ui->m_DilutionFactorSpinBox->setValue(m_lastUnknownFactor);
    } else {
        setStandardControlDilutionOptionsVisible(true);
        // setChecked emits toggled only on a change, so the blank flag is copied into the data
        // directly just below.
        ui->m_InsertBlankCheckbox->setChecked(m_type == CGroupData::StandardCurve);
        ui->m_DilutionFactorSpinBox->setValue(m_type == CGroupData::StandardCurve ? m_lastStandardFactor
                                                                                  : m_lastControlFactor);
        m_replicateData.setInsertBlank(ui->m_InsertBlankCheckbox->isChecked());
        m_replicateData.setOrder(ui->m_AscendingRadioButton->isChecked() ? CReplicateData::Ascending
                                                                         : CReplicateData::Descending);
    }
    // Read back from the spin box, so the data gets the remembered factor as the box's range
    // clamps it.
    m_replicateData.setDilutionFactor(ui->m_DilutionFactorSpinBox->value());
}

void EditReplicatesDialog::setStandardControlDilutionOptionsVisible(bool visible)
{
    ui->m_AscendingRadioButton->setVisible(visible);
    ui->m_DescendingRadioButton->setVisible(visible);
    ui->m_DilutionTypeLabel->setVisible(visible);
    ui->m_BlankWellLabel->setVisible(visible);
    ui->m_InsertBlankCheckbox->setVisible(visible);
    ui->m_ConcentrationsGroupBox->setVisible(visible);
}

void EditReplicatesDialog::setDilutionModel(QSharedPointer<QAbstractItemModel> model)
{
    m_dilutionModel = model;
    ui->m_ConcentrationsTableView->setModel(model.data());
    if (!model)
        return;
    // One Autofill button per analyte row, in the Action column. Each connection holds its own
    // share of the model, so the model stays alive while a button is still wired to it. The model
    // as context object ends the connection when the model goes.
    for (int row = 0; row < model->rowCount(); ++row) {
        auto *button = new QPushButton(QStringLiteral("Autofill"));
        QSharedPointer<QAbstractItemModel> keep = model;
        connect(button, &QPushButton::clicked, model.data(), [this, row, keep]() { autofill(row); });
        ui->m_ConcentrationsTableView->setIndexWidget(model->index(row, 2), button);
    }
    ui->m_ConcentrationsTableView->resizeColumnsToContents();
    QHeaderView *header = ui->m_ConcentrationsTableView->horizontalHeader();
    if (model->columnCount() > 2) {
        header->setSectionResizeMode(1, QHeaderView::Stretch);
        header->setSectionResizeMode(2, QHeaderView::Fixed);
    }
}

void EditReplicatesDialog::autofill(int row)
{
    if (!m_dilutionModel)
        return;
    // The unformatted value: the shown text may be rounded to nothing.
    const QVariant value = m_dilutionModel->index(row, 1).data(Qt::EditRole);
    // Only later rows are written. Example: with four rows, autofill(1) writes rows 2 and 3 and
    // leaves 0 and 1.
    for (int later = row + 1; later < m_dilutionModel->rowCount(); ++later)
        m_dilutionModel->setData(m_dilutionModel->index(later, 1), value, Qt::EditRole);
}

void EditReplicatesDialog::setDelegate(QStyledItemDelegate *delegate)
{
    ui->m_ConcentrationsTableView->setItemDelegate(delegate);
}

QString EditReplicatesDialog::groupName() const
{
    // A pasted name may carry characters no file can hold.
    return OutsideText::writableName(ui->m_groupComboBox->currentText()).trimmed();
}

CGroupData::GroupType EditReplicatesDialog::type() const
{
    return m_type;
}

QList<CWellLocation> EditReplicatesDialog::locations() const
{
    return m_locations;
}

CReplicateData EditReplicatesDialog::replicateData() const
{
    CReplicateData data = m_replicateData;
    // Without a dilution model no concentrations are set.
    if (m_dilutionModel) {
        for (int row = 0; row < m_dilutionModel->rowCount(); ++row) {
            const int id = m_dilutionModel->index(row, 0).data(CUserRoles::AnalyteIdRole).toInt();
            // The unformatted value: a concentration below the shown
            // precision must not become zero.
            const double concentration = m_dilutionModel->index(row, 1).data(Qt::EditRole).toDouble();
            data.setHighestConcentration(concentration, id);
        }
    }
    return data;
}

void EditReplicatesDialog::accept()
{
    // interpretText must run before the handlers read value(), or a number still being typed would
    // be lost.
    ui->m_ReplicateCountSpinBox->interpretText();
    ui->m_DilutionFactorSpinBox->interpretText();
    on_m_ReplicateCountSpinBox_editingFinished();
    on_m_DilutionFactorSpinBox_editingFinished();
    QDialog::accept();
}

void EditReplicatesDialog::keyPressEvent(QKeyEvent *event)
{
    // Return or Enter in the concentration table stops here, so it never reaches QDialog's
    // handling, which would press the default button and close the dialog.
    if (ui->m_ConcentrationsTableView->hasFocus()
        && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void EditReplicatesDialog::on_m_groupComboBox_editTextChanged(const QString &text)
{
    // Exact and case-sensitive: "std 1" does not match an existing "Std 1", and the notice stays
    // hidden.
    const QModelIndexList found =
        m_groupNames->match(m_groupNames->index(0, 0), Qt::DisplayRole, text, 1,
                            Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (!found.isEmpty()) {
        ui->m_appendLabel->setText(QStringLiteral("Appending to existing group \"%1\"").arg(text));
        ui->m_appendMsgWidget->show();
    } else {
        ui->m_appendMsgWidget->hide();
    }
    // A group needs a name; blanks alone are none.
    if (QPushButton *ok = ui->buttonBox->button(QDialogButtonBox::Ok))
        ok->setEnabled(!text.trimmed().isEmpty());
}

void EditReplicatesDialog::on_m_ReplicateCountSpinBox_editingFinished()
{
    m_replicateData.setCount(ui->m_ReplicateCountSpinBox->value());
}

void EditReplicatesDialog::on_m_HorizontalRadioButton_clicked()
{
    m_replicateData.setSequence(CReplicateData::Horizontal);
}

void EditReplicatesDialog::on_m_VerticalRadioButton_clicked()
{
    m_replicateData.setSequence(CReplicateData::Vertical);
}

void EditReplicatesDialog::on_m_AscendingRadioButton_clicked()
{
    m_replicateData.setOrder(CReplicateData::Ascending);
}

void EditReplicatesDialog::on_m_DescendingRadioButton_clicked()
{
    m_replicateData.setOrder(CReplicateData::Descending);
}

void EditReplicatesDialog::rememberFactor(double factor)
{
    // InitializeDialog does not reset these, so the next group of the same type starts from the
    // last factor. Any type other than standard or control shares the unknown slot.
    if (m_type == CGroupData::StandardCurve)
        m_lastStandardFactor = factor;
    else if (m_type == CGroupData::Control)
        m_lastControlFactor = factor;
    else
        m_lastUnknownFactor = factor;
}

void EditReplicatesDialog::on_m_DilutionFactorSpinBox_editingFinished()
{
    const double factor = ui->m_DilutionFactorSpinBox->value();
    m_replicateData.setDilutionFactor(factor);
    rememberFactor(factor);
}

void EditReplicatesDialog::on_m_InsertBlankCheckbox_toggled(bool checked)
{
    m_replicateData.setInsertBlank(checked);
}
