/*
 * Lets the user pick one well on an empty plate that belongs to the dialog alone. initializeWidget
 * builds a private test with a single plate, sizes it from the requested shape, and shows it in
 * the plate widget with single selection and the top-left well current. OK and Cancel end the
 * dialog's exec with an accepted or rejected result, and currentIndex then gives the well that was
 * chosen.
 */
#include "QWellSelectionDialog.h"
#include "ui_QWellSelectionDialog.h"

#include "CPlates.h"
#include "CTest.h"
#include "QPlateMapModel.h"
#include "QWellPlateWidget.h"

QWellSelectionDialog::QWellSelectionDialog(short rows, short columns, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::QWellSelectionDialog)
    , m_rows(rows)
    , m_columns(columns)
{
    ui->setupUi(this);
    initializeWidget();
}

QWellSelectionDialog::~QWellSelectionDialog()
{
    delete ui;
}

void QWellSelectionDialog::initializeWidget()
{
    // A template test of its own with one empty plate; its own settings and
    // the no-security policy.
    m_test = QSharedPointer<CTest>(new CTest(nullptr, nullptr, nullptr, true));
    CPlates *plates = m_test->plateList();
    const int plateId = plates->add();
    // Only the product counts, so 8 x 12 and 12 x 8 both give a 96-well plate, while 16 x 24 gives
    // 384.
    const bool small = int(m_rows) * int(m_columns) == 96;
    plates->changePlateSize(plateId, small ? CPlateData::Plate96 : CPlateData::Plate384);
    // The model is parented to the dialog, so it is deleted with it, and it shares m_test.
    m_model = new QPlateMapModel(m_test, plateId, this);
    ui->w_wellplate->setModel(m_model);
    ui->w_wellplate->setSelectionMode(QAbstractItemView::SingleSelection);
    // Starting at A1 means currentIndex is valid even if the user picks nothing.
    ui->w_wellplate->setCurrentIndex(0, 0);
}

short QWellSelectionDialog::rowCount() const
{
    return m_rows;
}

short QWellSelectionDialog::columnCount() const
{
    return m_columns;
}

QModelIndex QWellSelectionDialog::currentIndex() const
{
    return ui->w_wellplate->currentIndex();
}

void QWellSelectionDialog::setCurrentIndex(int row, int column)
{
    ui->w_wellplate->setCurrentIndex(row, column);
}

void QWellSelectionDialog::initializeConnections()
{
}

void QWellSelectionDialog::on_m_okButton_clicked()
{
    done(QDialog::Accepted);
}

void QWellSelectionDialog::on_m_cancelButton_clicked()
{
    done(QDialog::Rejected);
}
