/*
 * Ties a page to one manager entry by its id. The name is read at construction and again whenever
 * that id is renamed. Removal of the entry at a given position is turned into dataNoLongerValid.
 */
#include "GenericTestDataWidget.h"

#include "CTestData.h"
#include "CTestDataManager.h"

GenericTestDataWidget::GenericTestDataWidget(int id, CTestDataManager *manager, QWidget *parent)
    : ToolbarListenerWidget(parent)
    , m_id(id)
    , m_manager(manager)
{
    if (m_manager) {
        if (const CTestData *data = m_manager->find(m_id))
            m_name = data->name();
        connect(m_manager, &CTestDataManager::aboutToRemoveData, this, &GenericTestDataWidget::aboutToRemoveData);
        // Through the virtual slot, so an override receives it.
        connect(m_manager, &CTestDataManager::nameChanged, this, [this](int changedId) { nameChanged(changedId); });
    }
}

GenericTestDataWidget::~GenericTestDataWidget() = default;

QString GenericTestDataWidget::name() const
{
    return m_name;
}

void GenericTestDataWidget::aboutToRemoveData(int index)
{
    // The signal carries a position, not an id, so idAt maps it before comparing with this page's
    // entry.
    if (m_manager && m_manager->idAt(index) == m_id)
        emit dataNoLongerValid();
}

void GenericTestDataWidget::nameChanged(int id)
{
    if (!m_manager || id != m_id)
        return;
    if (const CTestData *data = m_manager->find(m_id))
        m_name = data->name();
}
