#pragma once

#include <QTableView>

// The plate map's table: a selection made from a rectangle of the viewport
// (click, drag, Shift-click, Shift+arrows) keeps only every (skip + 1)-th
// row and column of the block, or every second one while Alt is held.
class QPlateTableView : public QTableView
{
public:
    explicit QPlateTableView(QWidget *parent = nullptr);

    int rowSkip() const;
    void setRowSkip(int skip);
    int columnSkip() const;
    void setColumnSkip(int skip);
    static bool altKeyIsPressed();

protected:
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags flags) override;

private:
    int m_rowSkip = 0;
    int m_columnSkip = 0;
};
