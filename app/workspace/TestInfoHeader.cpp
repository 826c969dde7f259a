#include "TestInfoHeader.h"
#include "ui_TestInfoHeader.h"

#include "QCopyableTableView.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStandardItemModel>

namespace {
const QString ROW_END = QStringLiteral("\n");
}

TestInfoHeader::TestInfoHeader(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::TestInfoHeader)
{
    ui->setupUi(this);
}

TestInfoHeader::~TestInfoHeader()
{
    delete ui;
}

void TestInfoHeader::addHeaderItems(const QList<InfoItem> &items)
{
    for (const InfoItem &item : items)
        addHeaderItem(item);
}

void TestInfoHeader::addHeaderItem(const InfoItem &item)
{
    QString label = item.key();
    if (!label.isEmpty() && !label.endsWith(QLatin1Char(':')))
        label.append(QLatin1Char(':'));

    QWidget *field = nullptr;
    switch (static_cast<int>(item.type())) {
    case InfoItem::SingleValue:
        if (item.isEmpty()) {
            field = new QLabel(ui->scrollAreaWidgetContents);
        } else {
            auto *edit = new QLineEdit(item.value(), ui->scrollAreaWidgetContents);
            edit->setReadOnly(true);
            edit->setCursorPosition(0);
            field = edit;
        }
        break;
    case InfoItem::Table:
        field = createTable(item);
        break;
    case InfoItem::MultiLine: {
        auto *edit = new QPlainTextEdit(ui->scrollAreaWidgetContents);
        edit->setPlainText(item.value());
        edit->setReadOnly(true);
        field = edit;
        break;
    }
    default:
        return;
    }
    ui->formLayout->addRow(label, field);
}

QTableView *TestInfoHeader::createTable(const InfoItem &item)
{
    InfoItem cells = item;
    auto *view = new QCopyableTableView(ui->scrollAreaWidgetContents);
    auto *model = new QStandardItemModel(view);
    view->horizontalHeader()->setStretchLastSection(true);
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    QStringList labels;
    while (!cells.isEmpty()) {
        const QString value = cells.popValue();
        if (value == ROW_END)
            break;
        labels.append(value);
    }
    model->setColumnCount(labels.size());
    model->setHorizontalHeaderLabels(labels);

    while (!cells.isEmpty()) {
        QList<QStandardItem *> row;
        while (!cells.isEmpty() && cells.value() != ROW_END)
            row.append(new QStandardItem(cells.popValue()));
        if (!cells.isEmpty())
            cells.popValue();
        // An empty row is kept: two row ends in a row stand for one.
        if (row.isEmpty())
            model->insertRow(model->rowCount());
        else
            model->appendRow(row);
    }

    view->setModel(model);
    view->verticalHeader()->hide();
    makeTableHeightFitContents(view);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return view;
}

void TestInfoHeader::makeTableHeightFitContents(QTableView *table) const
{
    if (!table)
        return;
    int height = 0;
    QHeaderView *rows = table->verticalHeader();
    for (int section = 0; section < rows->count(); ++section) {
        if (!rows->isSectionHidden(section))
            height += rows->sectionSize(section);
    }
    if (!table->horizontalScrollBar()->isHidden())
        height += table->horizontalScrollBar()->height();
    if (!table->horizontalHeader()->isHidden())
        height += table->horizontalHeader()->height();
    table->setMinimumHeight(height);
}
