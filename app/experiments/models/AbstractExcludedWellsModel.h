#pragma once

#include "QTreeModel.h"

#include <QList>
#include <QModelIndex>
#include <QSharedPointer>
#include <QString>
#include <QVariant>

class CPlateData;
class CTest;
class CTreeItem;
class CWellData;
class CWellLocation;
class RebuildScheduler;
class QUndoCommand;

// What the two excluded-wells tables share: the test, a one-level tree of
// rows under a root that holds the column titles, the rebuild on the
// managers' signals, the permission to change exclusions, and restoring
// listed exclusions in one step. The rows list the excluded wells of every
// plate that are not in a Blank group.
class AbstractExcludedWellsModel : public QTreeModel
{
    Q_OBJECT

public:
    ~AbstractExcludedWellsModel() override;

    CTreeItem *root() const override;
    RebuildScheduler *rebuildScheduler() const;
    bool mayMarkOutliers() const;

    // Restores, in one "Modify Outliers" step, the exclusions that the
    // indexes of this model stand for; nothing when none does.
    void clearOutliers(const QModelIndexList &indexes);

public slots:
    void populateModel();

protected:
    AbstractExcludedWellsModel(QSharedPointer<CTest> test, const QList<QString> &titles, QObject *parent);
    // Builds the rows and connects the managers' signals.
    void start();

    // Appends the rows under the root.
    virtual void fillRows() = 0;
    // The analyte id of an exclusion an index stands for, or -1.
    virtual int clearedAnalyte(const QModelIndex &index) const = 0;

    // The five leading cells: plate (with its ids and location under roles),
    // location, well id, group and sample id.
    static QMap<int, QList<QVariant>> leadingCells(int plateId, const CPlateData &plate,
                                                  const CWellLocation &location, const CWellData &well);
    // A well in a Blank group is never listed.
    static bool isListable(const CWellData &well);
    bool runCommand(QUndoCommand *command);
    // Plate id and location of the row of an index, read from its column 0.
    static int plateIdOf(const QModelIndex &index);
    static CWellLocation locationOf(const QModelIndex &index);

    QSharedPointer<CTest> m_test;
    CTreeItem *m_root;

private:
    RebuildScheduler *m_scheduler;
};
