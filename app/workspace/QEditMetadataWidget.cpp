/*
 * Shows and edits one item's name and description from its manager, and turns edits into undo
 * commands pushed through the manager. The name commits when editing finishes, and the description
 * when its field loses focus. The fields are refreshed from the manager's nameChanged and
 * descriptionChanged signals, so the widget never writes the item itself. Undo and redo keys
 * pressed in either field go to the document's undo stack.
 */
#include "QEditMetadataWidget.h"
#include "ui_QEditMetadataWidget.h"

#include "CTestData.h"
#include "CTestDataManager.h"
#include "DocumentUndoStack.h"
#include "OutsideText.h"
#include "QChangeDescriptionCommand.h"
#include "QRenameDataCommand.h"

#include <QKeyEvent>

QEditMetadataWidget::QEditMetadataWidget(int id, CTestDataManager *manager, bool enabled, QWidget *parent)
    : GenericTestDataWidget(id, manager, parent)
    , ui(new Ui::QEditMetadataWidget)
{
    ui->setupUi(this);
    setEnabled(enabled);
    // With no manager, or no item of this id, the fields stay empty.
    if (const CTestData *item = m_manager ? m_manager->find(m_id) : nullptr) {
        ui->nameEdit->setText(item->name());
        ui->descriptionEdit->setPlainText(item->description());
        ui->createdByEdit->setText(item->createdBy());
        ui->dateTimeEdit->setText(item->createdOn().toString(Qt::TextDate));
    }
    // The filter is what sends undo/redo keys to the document stack and commits the description on
    // focus loss.
    ui->descriptionEdit->installEventFilter(this);
    ui->nameEdit->installEventFilter(this);
    connectToTest();
}

QEditMetadataWidget::~QEditMetadataWidget()
{
    delete ui;
}

void QEditMetadataWidget::connectToTest()
{
    if (!m_manager)
        return;
    connect(m_manager, &CTestDataManager::nameChanged, this, &QEditMetadataWidget::updateName);
    connect(m_manager, &CTestDataManager::descriptionChanged, this, &QEditMetadataWidget::updateDescription);
}

void QEditMetadataWidget::nameChanged(int id)
{
    GenericTestDataWidget::nameChanged(id);
    updateName(id);
    updateDescription(id);
}

void QEditMetadataWidget::updateName(int id)
{
    // The manager's signals carry any item's id; only this widget's own item is reread.
    if (id != m_id || !m_manager)
        return;
    if (const CTestData *item = m_manager->find(m_id))
        ui->nameEdit->setText(item->name());
}

void QEditMetadataWidget::updateDescription(int id)
{
    if (id != m_id || !m_manager)
        return;
    if (const CTestData *item = m_manager->find(m_id))
        ui->descriptionEdit->setPlainText(item->description());
}

void QEditMetadataWidget::on_nameEdit_editingFinished()
{
    const CTestData *item = m_manager ? m_manager->find(m_id) : nullptr;
    if (!item)
        return;
    const QString current = item->name();
    // A pasted name may carry characters no file can hold.
    const QString name = OutsideText::writableName(ui->nameEdit->text()).trimmed();
    // The manager's own command does not ask whether the name is free, so
    // an empty or taken name is answered here, before anything is pushed.
    if (name.isEmpty() || m_manager->currentNames().contains(name)) {
        // Example: leaving the name unchanged finds it among the current names, so the field is
        // just reset and no command is pushed.
        ui->nameEdit->setText(current);
        return;
    }
    m_manager->doCommand(new QRenameDataCommand(m_id, current, name, m_manager));
}

void QEditMetadataWidget::doChangeDescription()
{
    const CTestData *item = m_manager ? m_manager->find(m_id) : nullptr;
    if (!item)
        return;
    QString text = ui->descriptionEdit->toPlainText();
    // Text past 1000 characters is dropped, and the cut text is written back so the field shows
    // what is stored.
    if (text.size() > m_maxDescriptionLength) {
        text.truncate(m_maxDescriptionLength);
        ui->descriptionEdit->setPlainText(text);
    }
    const QString current = item->description();
    // An unchanged description pushes nothing, so focus moving in and out adds no undo step.
    if (text == current)
        return;
    m_manager->doCommand(new QChangeDescriptionCommand(m_id, current, text, m_manager));
}

bool QEditMetadataWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->nameEdit || watched == ui->descriptionEdit) {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            DocumentUndoStack *stack = m_manager ? m_manager->undoStack() : nullptr;
            // The key is handled by the document stack, and the event is then still passed on to
            // the base filter.
            if (stack && key->matches(QKeySequence::Undo))
                stack->undo();
            else if (stack && key->matches(QKeySequence::Redo))
                stack->redo();
        } else if (event->type() == QEvent::FocusOut && watched == ui->descriptionEdit) {
            doChangeDescription();
        }
    }
    return GenericTestDataWidget::eventFilter(watched, event);
}
