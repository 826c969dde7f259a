#pragma once

#include "GenericTestDataWidget.h"

namespace Ui {
class QEditMetadataWidget;
}

// The name, description, creator and creation time of one plate or
// experiment. Renames and description changes go to the item's manager as
// undo commands; the fields follow the manager's change signals.
class QEditMetadataWidget : public GenericTestDataWidget
{
    Q_OBJECT

public:
    QEditMetadataWidget(int id, CTestDataManager *manager, bool enabled, QWidget *parent = nullptr);
    ~QEditMetadataWidget() override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    // Commits the description field (cut to the longest kept).
    void doChangeDescription();

public slots:
    void nameChanged(int id) override;

private slots:
    void updateName(int id);
    void updateDescription(int id);
    void on_nameEdit_editingFinished();

private:
    void connectToTest();

    Ui::QEditMetadataWidget *ui;
    int m_maxDescriptionLength = 1000;
};
