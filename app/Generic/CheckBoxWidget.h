#pragma once

#include <QWidget>

class QCheckBox;

// A check box centred in a widget of its own, for cell widgets.
class CheckBoxWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CheckBoxWidget(QWidget *parent = nullptr);

    Qt::CheckState checkState() const;
    void setCheckState(Qt::CheckState state);

private:
    QCheckBox *m_checkBox = nullptr;
};
