#include "TestInfoHeader.h"
#include "ui_TestInfoHeader.h"

#include "OutsideText.h"
#include "QCopyableTableView.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStandardItemModel>

namespace {

const QString ROW_END = QStringLiteral("\n");

// What a row shows of one text. Header items are cut where they enter; an
// item that came another way is cut here, so that no text makes the page
// lay out more than it shows.
QString shown(const QString &text)
{
    return OutsideText::cut(text, OutsideText::MAX_HEADER_LENGTH);
}

} // namespace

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
    label = shown(label);

    QWidget *field = nullptr;
    switch (static_cast<int>(item.type())) {
    case InfoItem::SingleValue:
        if (item.isEmpty()) {
            field = new QLabel(ui->scrollAreaWidgetContents);
        } else {
            auto *edit = new QLineEdit(shown(item.value()), ui->scrollAreaWidgetContents);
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
        edit->setPlainText(shown(item.value()));
        edit->setReadOnly(true);
        field = edit;
        break;
    }
    default:
        return;
    }
    // The key is the file's text: a label of its own that shows it as the
    // characters it is (the layout's own label would render markup), and
    // without a buddy, so that "&" makes no shortcut.
    QLabel *keyLabel = nullptr;
    if (!label.isEmpty()) {
        keyLabel = new QLabel(ui->scrollAreaWidgetContents);
        keyLabel->setTextFormat(Qt::PlainText);
        keyLabel->setText(label);
    }
    ui->formLayout->addRow(keyLabel, field);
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
        labels.append(shown(value));
    }
    model->setColumnCount(labels.size());
    model->setHorizontalHeaderLabels(labels);

    while (!cells.isEmpty()) {
        QList<QStandardItem *> row;
        while (!cells.isEmpty() && cells.value() != ROW_END)
            row.append(new QStandardItem(shown(cells.popValue())));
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
