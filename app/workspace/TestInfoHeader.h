#pragma once

#include "InfoItem.h"

#include <QList>
#include <QWidget>

class QTableView;

namespace Ui {
class TestInfoHeader;
}

// The first page of the test information page: the input file's header
// items as rows of a form, each value read-only in a field, a text box or a
// small table.
class TestInfoHeader : public QWidget
{
    Q_OBJECT

public:
    explicit TestInfoHeader(QWidget *parent = nullptr);
    ~TestInfoHeader() override;

    void addHeaderItems(const QList<InfoItem> &items);
    // Items of an unknown type leave no row at all.
    void addHeaderItem(const InfoItem &item);
    // A read-only, copyable table of a table item's cells.
    QTableView *createTable(const InfoItem &item);
    // The table never scrolls inside the form; the form's scroll area does.
    void makeTableHeightFitContents(QTableView *table) const;

private:
    Ui::TestInfoHeader *ui;
};
