#pragma once

#include <QPointer>
#include <QWidget>

class PlateEditorWidget;

namespace Ui {
class QGroupOptionsWidget;
}

// "Editor Options": how many rows and columns a drag selection on the plate
// map skips (0 to 5), and whether grouping makes a new group or joins the
// group of that type made last.
class QGroupOptionsWidget : public QWidget
{
    Q_OBJECT

public:
    enum NewGroupMode {
        NewGroup = 0, // propose the next free name of the type
        Append = 1    // propose the name of the type's last group
    };
    Q_ENUM(NewGroupMode)

    explicit QGroupOptionsWidget(QWidget *parent = nullptr);
    ~QGroupOptionsWidget() override;

    int rowSkip() const;
    int colSkip() const;
    NewGroupMode groupMode() const;

    // Binds the page (never null): it is told the current skips and mode at
    // once and follows every later change. A page bound before loses its
    // connections to this panel.
    void setPlateWidget(PlateEditorWidget *page);

private slots:
    void setRowSkip(int skip);
    void setColSkip(int skip);
    void onNewGroupButtonToggled(bool checked);

private:
    Ui::QGroupOptionsWidget *ui;
    QPointer<PlateEditorWidget> m_plateWidget;
    int m_rowSkip = 0;
    int m_colSkip = 0;
    NewGroupMode m_groupMode = NewGroup;
};
