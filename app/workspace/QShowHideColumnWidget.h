#pragma once

#include "ToolbarListenerWidget.h"

#include <QList>
#include <QModelIndex>
#include <QSharedPointer>
#include <QString>

class CTest;
class QAbstractItemView;
class QHeaderView;
class QListWidgetItem;

namespace Ui {
class QShowHideColumnWidget;
}

// The "Table Columns" chooser of a page's side panel: a check list of the
// current view's columns in display order. Checks show and hide columns,
// moves in the list and in the header follow each other, and in the
// single-analyte view the layout can be kept as the user's personal default
// under the table key. Owned by the page's side panel; the views are not.
class QShowHideColumnWidget : public ToolbarListenerWidget
{
    Q_OBJECT

public:
    // The column list is not used: the chooser reads the columns from the
    // view it is given.
    QShowHideColumnWidget(const QString &tableKey, QSharedPointer<CTest> test, QList<int> columns,
                          QWidget *parent = nullptr);
    ~QShowHideColumnWidget() override;

    QString tableKey() const;

    void setSingleAnalyteView(QAbstractItemView *view);
    void setMultiAnalyteView(QAbstractItemView *view);
    // Takes effect at the next switch to the single-analyte view.
    void setCanSaveDefault(bool canSave);

    void switchToSingleAnalyteView() override;
    void switchToMultiAnalyteView() override;

    void setView(QAbstractItemView *view);
    void setDefaultActionsVisible(bool visible);
    void moveColumn(int from, int to);
    void setAll(Qt::CheckState state);
    QString columnName(int logical) const;

private slots:
    void addColumnsFromHeaderView(QHeaderView *headerView);
    void clearList();
    void onSectionMoved(int logical, int oldVisual, int newVisual);
    void onListRowMoved(const QModelIndex &parent, int start, int end, const QModelIndex &destination, int row);
    void on_m_listWidget_itemChanged(QListWidgetItem *item);
    void on_m_selectAllButton_clicked();
    void on_m_unselectAllButton_clicked();
    void on_m_moveUpButton_clicked();
    void on_m_moveDownButton_clicked();
    void on_m_defaultButton_clicked();
    void on_m_restoreButton_clicked();
    void on_m_resetButton_clicked();

private:
    int columnCount() const;
    void followHeader();
    void cutHeader();

    Ui::QShowHideColumnWidget *ui;
    QString m_tableKey;
    QSharedPointer<CTest> m_test;
    QAbstractItemView *m_currentView = nullptr;
    QHeaderView *m_currentHeader = nullptr;
    QAbstractItemView *m_singleAnalyteView = nullptr;
    QAbstractItemView *m_multiAnalyteView = nullptr;
    bool m_canSaveDefault = false;
};
