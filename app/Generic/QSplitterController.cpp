/*
 * Toggles the visibility of splitter panels. The left and right slots address widgets 0 and 1 of
 * the horizontal splitter; top and bottom address widgets 0 and 1 of the vertical one. Until a
 * setter has been called, that pointer is null and its slots do nothing.
 */
#include "QSplitterController.h"

#include <QSplitter>

QSplitterController::QSplitterController(QObject *parent)
    : QObject(parent)
{
}

void QSplitterController::setHorizontalSplitter(QSplitter *splitter)
{
    m_horizontal = splitter;
}

void QSplitterController::setVerticalSplitter(QSplitter *splitter)
{
    m_vertical = splitter;
}

void QSplitterController::togglePanelCollapsed(QSplitter *splitter, int index)
{
    QWidget *panel = splitter ? splitter->widget(index) : nullptr;
    if (!panel)
        return;
    panel->setVisible(!panel->isVisible());
}

void QSplitterController::toggleRightPanelCollapsed()
{
    togglePanelCollapsed(m_horizontal, 1);
}

void QSplitterController::toggleLeftPanelCollapsed()
{
    togglePanelCollapsed(m_horizontal, 0);
}

void QSplitterController::toggleTopPanelCollapsed()
{
    togglePanelCollapsed(m_vertical, 0);
}

void QSplitterController::toggleBottomPanelCollapsed()
{
    togglePanelCollapsed(m_vertical, 1);
}
