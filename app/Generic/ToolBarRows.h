#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QMainWindow;
class QToolBar;

// Keeps a main window's tool bars of the top area, in the given order, in
// as few rows as show every one of their buttons and boxes whole: a bar that
// would not fit beside the bars before it starts a new row, and goes back up
// when the window is wide enough again. Without it Qt puts what does not fit
// behind the bar's extension button. Follows the window's width, the bars'
// contents (pages change them) and their being shown or hidden. A child of
// the window; it leaves alone a bar the user moved to another area.
class ToolBarRows : public QObject
{
public:
    ToolBarRows(QMainWindow *window, const QList<QToolBar *> &bars);
    ~ToolBarRows() override;

    // Puts the rows right for the window's width now.
    void arrange();

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QMainWindow *m_window;
    QList<QPointer<QToolBar>> m_bars;
    bool m_arranging = false;
};
