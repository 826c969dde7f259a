#pragma once

#include <QObject>

class QSplitter;

// Shows and hides the panels of a horizontal and a vertical splitter. The
// splitters are not owned.
class QSplitterController : public QObject
{
    Q_OBJECT

public:
    explicit QSplitterController(QObject *parent = nullptr);

    void setHorizontalSplitter(QSplitter *splitter);
    void setVerticalSplitter(QSplitter *splitter);
    // Hides the splitter's widget at the index when it is visible, else
    // shows it; a missing splitter or widget is ignored.
    void togglePanelCollapsed(QSplitter *splitter, int index);

public slots:
    void toggleRightPanelCollapsed();
    void toggleLeftPanelCollapsed();
    void toggleTopPanelCollapsed();
    void toggleBottomPanelCollapsed();

private:
    QSplitter *m_horizontal = nullptr;
    QSplitter *m_vertical = nullptr;
};
