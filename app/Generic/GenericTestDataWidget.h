#pragma once

#include "ToolbarListenerWidget.h"

class CTestDataManager;

// A page bound to one entry (a plate, an experiment) of one of the test's
// managers by the entry's id. Follows renames and announces with
// dataNoLongerValid() that its entry is going; whoever holds the page
// deletes it. The manager outlives the page and is not owned.
class GenericTestDataWidget : public ToolbarListenerWidget
{
    Q_OBJECT

public:
    // The id must name an entry of the manager.
    GenericTestDataWidget(int id, CTestDataManager *manager, QWidget *parent = nullptr);
    ~GenericTestDataWidget() override;

    QString name() const;

signals:
    void dataNoLongerValid();

public slots:
    void aboutToRemoveData(int index);
    virtual void nameChanged(int id);

protected:
    int m_id;
    QString m_name;
    CTestDataManager *m_manager;
};
