/*
 * Labelled combo box with a popup completer that re-emits the box's current text as
 * filterValueChanged. A refill disconnects every signal of the box, swaps in new items and a fresh
 * completer list, and reconnects, so its own changes emit nothing. Renaming an option goes through
 * the same refill and then restores the previous index. Focus requests are passed on to the combo
 * box.
 */
#include "FilterComboBoxWidget.h"
#include "ui_FilterComboBoxWidget.h"

#include <QCompleter>
#include <QLineEdit>
#include <QStringListModel>

FilterComboBoxWidget::FilterComboBoxWidget(QWidget *parent)
    : QWidget(parent)
    , m_completer(nullptr)
    , m_ui(new Ui::FilterComboBoxWidget)
{
    m_ui->setupUi(this);
    setFocusProxy(m_ui->m_comboBox);
    m_completer = new QCompleter(this);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    m_ui->m_comboBox->setCompleter(m_completer);
    connectComboBox();
}

FilterComboBoxWidget::~FilterComboBoxWidget()
{
    delete m_ui;
}

void FilterComboBoxWidget::connectComboBox()
{
    connect(m_ui->m_comboBox, &QComboBox::currentTextChanged, this, &FilterComboBoxWidget::filterValueChanged);
}

void FilterComboBoxWidget::setLabelText(const QString &text)
{
    m_ui->m_label->setText(text);
}

QString FilterComboBoxWidget::labelText() const
{
    return m_ui->m_label->text();
}

void FilterComboBoxWidget::setFilterOptions(const QList<QString> &options)
{
    // Drops every connection from the box, not only this widget's, so the clear and addItems below
    // emit no filterValueChanged.
    disconnect(m_ui->m_comboBox, nullptr, nullptr, nullptr);
    m_ui->m_comboBox->clear();
    m_ui->m_comboBox->addItems(options);
    // setCompleter gave the completer the combo box's own model; the box
    // keeps that one, the completer gets a list of its own.
    QAbstractItemModel *previous = m_completer->model();
    // Each refill gives the completer a new list. The old list is deleted later unless it is the
    // box's own model, which the box still uses.
    m_completer->setModel(new QStringListModel(options));
    if (previous && previous != m_ui->m_comboBox->model())
        previous->deleteLater();
    // Reconnected only after the items settle; addItems into the emptied box has already made the
    // first option current.
    connectComboBox();
}

QList<QString> FilterComboBoxWidget::filterOptions() const
{
    QList<QString> options;
    for (int i = 0; i < m_ui->m_comboBox->count(); ++i)
        options.append(m_ui->m_comboBox->itemText(i));
    return options;
}

void FilterComboBoxWidget::replaceFilterOptionAt(int index, const QString &text)
{
    // An out-of-range index is ignored.
    if (index < 0 || index >= m_ui->m_comboBox->count())
        return;
    const int current = m_ui->m_comboBox->currentIndex();
    m_ui->m_comboBox->setItemText(index, text);
    // The refill keeps the completer in step with the new text but resets the current index to 0,
    // so the saved index is restored after it.
    setFilterOptions(filterOptions());
    m_ui->m_comboBox->setCurrentIndex(current);
}

void FilterComboBoxWidget::setFilterOption(const QString &value)
{
    // Matching is exact and case-sensitive; no match leaves the current option.
    const int index = m_ui->m_comboBox->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        m_ui->m_comboBox->setCurrentIndex(index);
}

QString FilterComboBoxWidget::currentFilterValue() const
{
    return m_ui->m_comboBox->currentText();
}

void FilterComboBoxWidget::highlightFilterTextBox()
{
    // Focus goes to the combo box through the focus proxy. An editable box then has all its text
    // selected; a non-editable one has no line edit.
    setFocus(Qt::ShortcutFocusReason);
    if (QLineEdit *edit = m_ui->m_comboBox->lineEdit())
        edit->selectAll();
}

void FilterComboBoxWidget::clear()
{
    // Unlike setFilterOptions, this clears while still connected, so a box that had a current item
    // emits filterValueChanged with empty text.
    m_ui->m_comboBox->clear();
}

void FilterComboBoxWidget::listenForChanges()
{
    // Each call adds another connection; calling it while already connected makes every change
    // emit twice.
    connectComboBox();
}

QCompleter *FilterComboBoxWidget::completer() const
{
    return m_completer;
}
