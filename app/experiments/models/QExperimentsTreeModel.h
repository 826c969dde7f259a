#pragma once

#include "CCurveFitMap.h"
#include "CExperimentData.h"
#include "QTreeModel.h"

#include <QIcon>
#include <QSharedPointer>

class CExperiments;
class CTest;
class CTreeItem;

// The experiments of one open test as a three-level tree: experiments, their
// standard curves in curve order, and under each curve its sample groups.
// Every edit of the experiment list becomes an undo command here; the tree
// follows the experiments manager's signals, undo and redo included. Its own
// edits (rename, add, remove) patch the tree themselves while not listening,
// so their first run is not seen twice. Owned by its Qt parent, the list.
//
// Edits need the policy's permission to edit plates and groups, asked at
// each one; the optimisations that mark outliers need the permission to mark
// outliers.
class QExperimentsTreeModel : public QTreeModel
{
    Q_OBJECT

public:
    QExperimentsTreeModel(QSharedPointer<CTest> test, QObject *parent = nullptr);
    ~QExperimentsTreeModel() override;

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Renames an experiment; false for anything else, for a name that is
    // empty, unchanged or 100 characters or longer, and for the name of
    // another experiment.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // Removes the one row given, whatever the count: an experiment, a curve
    // or a sample group by the parent's depth. False for a row the parent
    // does not have.
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    QStringList mimeTypes() const override;
    // A standard not yet used by the experiment dropped on it (anywhere
    // among its curves); any group of the test dropped on a curve, or after
    // its last sample group, that the curve does not have yet.
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    CTreeItem *root() const override;

    // Appends a new experiment of the type as one undo step; false when not
    // permitted.
    bool addExperiment(CExperimentData::ExperimentType type);
    // Whether the curve's standard group lies on a plate of the test (a
    // standard taken from another file does not).
    bool isLocalCurve(int curveRow, const QModelIndex &experimentIndex) const;
    // The three optimisations of a curve, each one undo step for every
    // analyte. False when nothing was pushed: no such curve, or the outlier
    // forms without the permission to mark outliers.
    bool autoFitCurve(int curveRow, const QModelIndex &experimentIndex);
    bool optimizeCurveFit(int curveRow, const QModelIndex &experimentIndex);
    bool optimizeOutliers(int curveRow, const QModelIndex &experimentIndex);
    // The policy's answers, asked each time.
    bool mayEdit() const;
    bool mayMarkOutliers() const;

private:
    enum class FitKind { AutoFit, CurveFit, Outliers };

    void listenToTest();
    void stopListening();
    CExperiments *experiments() const;
    // The experiment of a top-level row; null for any other index.
    CExperimentData *experimentAtRow(int row) const;
    int depth(const QModelIndex &index) const;
    bool fitCurve(FitKind kind, int curveRow, const QModelIndex &experimentIndex);

    bool removeExperiment(int row);
    bool removeCurve(int row, const QModelIndex &experimentIndex);
    bool removeSampleGroup(int row, const QModelIndex &curveIndex);

    void updateControlCurveIcon();
    QIcon experimentIcon(CExperimentData::ExperimentType type) const;
    CTreeItem *createExperimentNode(const QString &name, CExperimentData::ExperimentType type);
    CTreeItem *createCurveNode(const QString &name, CTreeItem *parent);
    CTreeItem *createSampleGroupNode(const QString &name, CTreeItem *parent);
    // The node of an experiment id's row and that row; null and -1 when the
    // tree has none.
    CTreeItem *experimentNode(int experimentId, int *row = nullptr) const;
    void appendSampleGroupRow(CTreeItem *curve, const QModelIndex &curveIndex, const QString &name);

    void onExperimentAdded(int position);
    void onAboutToRemoveExperiment(int position);
    void onExperimentRenamed(int experimentId);
    void onCurveInserted(int experimentId, int curveIndex, const QString &standardName);
    void onCurveRemoved(int experimentId, int curveIndex);
    void onCurveChanged(int experimentId, int curveIndex, const QString &standardName);
    void onSampleGroupAdded(int experimentId, int curveIndex, const QString &name);
    void onSampleGroupRemoved(int experimentId, int curveIndex, const QString &name);
    void onExperimentChanged(int experimentId);

    QSharedPointer<CTest> m_test;
    CTreeItem *m_root;
    QIcon m_experimentIcon;
    QIcon m_curveIcon;
    QIcon m_relativePotencyIcon;
    QIcon m_controlCurveIcon;
};
