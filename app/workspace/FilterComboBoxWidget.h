#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QCompleter;

namespace Ui {
class FilterComboBoxWidget;
}

// The labelled, editable filter box of the analyte tool bar. Whatever the
// user picks or types goes out as filterValueChanged; refills by the main
// window are silent, so they never look like a choice of the user.
class FilterComboBoxWidget : public QWidget
{
    Q_OBJECT

public:
    explicit FilterComboBoxWidget(QWidget *parent = nullptr);
    ~FilterComboBoxWidget() override;

    void setLabelText(const QString &text);
    QString labelText() const;
    // Refills the box without emitting; the first option becomes current.
    void setFilterOptions(const QList<QString> &options);
    QList<QString> filterOptions() const;
    // Renames one option and keeps the current position.
    void replaceFilterOptionAt(int index, const QString &text);
    // Makes the first option equal to the value current; unknown values
    // change nothing.
    void setFilterOption(const QString &value);
    QString currentFilterValue() const;
    void highlightFilterTextBox();
    void clear();
    void listenForChanges();
    QCompleter *completer() const;

signals:
    void filterValueChanged(QString filterValue);

private:
    void connectComboBox();

    QCompleter *m_completer;
    Ui::FilterComboBoxWidget *m_ui;
};
