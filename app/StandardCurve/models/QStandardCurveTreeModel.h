#pragma once

#include "CCurveFit.h"
#include "QAbstractExperimentItemModel.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QSharedPointer>
#include <QString>

class CCurveFitMap;
class CStandardCurveTreeItem;

// Which standard curves of one experiment, and which of their sample groups,
// the standard-curve chart draws, and for which analyte. Two levels: a row
// per curve in the experiment's order, under it a row per sample group.
// Visibility is view state held here alone; colour edits and dropped plate
// groups become undo commands. Built rows follow the managers' signals
// synchronously. Owned by its Qt parent (the analysis page or a report chart).
class QStandardCurveTreeModel : public QAbstractExperimentItemModel
{
    Q_OBJECT

public:
    QStandardCurveTreeModel(int experimentId, QSharedPointer<CTest> test, QObject *parent = nullptr);
    ~QStandardCurveTreeModel() override;

    // The Qt parent as well as an index's parent, as table models offer.
    using QObject::parent;
    using QTreeModel::parent;

    bool visible(int row) const;
    // Names and colours of the curve's ticked sample groups, in row order.
    QList<QString> sampleGroups(int row) const;
    QList<QColor> sampleGroupColors(int row) const;
    CCurveFit::FitOption curveFit(int row) const;
    // The curve item of the row; null when the row has none.
    CStandardCurveTreeItem *curveItem(int row) const;
    int analyteId() const;
    QString units() const;
    QString responseLabel() const;
    CTreeItem *root() const override;

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QStringList mimeTypes() const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

signals:
    // What the chart draws changed: rows shown, colours, names, the analyte
    // or the curves themselves.
    void curvesChanged();

public slots:
    void setAnalyteId(const int &analyteId);
    void setCurveAndSampleNames(const QString &curveName, const QList<QString> &groupNames);
    void setCurveAndSampleName(const QString &curveName, const QString &groupName);
    void showOnlyCurves();
    void listenToTest() override;
    void unlistenToTest() override;
    void updateCachedData() override;

private slots:
    void onGroupRemoved(int plateId, const QString &name);
    void onGroupRenamed(int plateId, const QString &oldName, const QString &newName);
    void onGroupsChanged();
    void onUnitsChanged(int analyteId);
    void onAnalyteRenamed(int analyteId);
    void onCurveInserted(int experimentId, int curveIndex, const QString &name, const CCurveFitMap &fit);
    void onCurveChanged(int experimentId, int curveIndex, const QString &name, const CCurveFitMap &fit);
    void onCurveRemoved(int experimentId, int curveIndex);
    void onSampleGroupAdded(int experimentId, int curveIndex, const QString &name);
    void onSampleGroupRemoved(int experimentId, int curveIndex, const QString &name);

private:
    CStandardCurveTreeItem *itemAt(const QModelIndex &index) const;
    CStandardCurveTreeItem *createItemForCurve(int index) const;
    CStandardCurveTreeItem *createItemForSampleGroup(const QString &name, const QColor &color, bool visible,
                                                     CTreeItem *parent) const;
    bool mayEditPlates() const;
    // Announces each Visible cell whose tick differs from before.
    void setVisibility(const QList<bool> &curves, const QList<QList<bool>> &groups);
    void announceRow(const QModelIndex &first);

    CStandardCurveTreeItem *m_root;
    int m_analyteId = -1;
    QIcon m_curveIcon;
};
