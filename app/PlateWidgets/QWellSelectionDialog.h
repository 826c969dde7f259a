#pragma once

#include <QDialog>
#include <QModelIndex>
#include <QSharedPointer>

class CTest;
class QPlateMapModel;

namespace Ui {
class QWellSelectionDialog;
}

// A modal dialog that shows an empty plate of the given shape (8 x 12 is a
// 96-well plate, anything else a 384-well plate) and lets the user pick one
// well. The dialog owns the map's model and shares the model's private test.
class QWellSelectionDialog : public QDialog
{
    Q_OBJECT

public:
    QWellSelectionDialog(short rows, short columns, QWidget *parent = nullptr);
    ~QWellSelectionDialog() override;

    short rowCount() const;
    short columnCount() const;
    QModelIndex currentIndex() const;
    void setCurrentIndex(int row, int column);
    void initializeConnections();

private slots:
    void on_m_okButton_clicked();
    void on_m_cancelButton_clicked();

private:
    void initializeWidget();

    Ui::QWellSelectionDialog *ui;
    short m_rows;
    short m_columns;
    QSharedPointer<CTest> m_test;
    QPlateMapModel *m_model = nullptr;
};
