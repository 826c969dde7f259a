#pragma once

#include <QIcon>
#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QStandardItemModel>
#include <QString>

#include <functional>

class CPlateData;
class CTest;
class CWellData;
class CWellLocation;
class OutlierWell;
class RebuildScheduler;
class WellDataItem;

// What the two raw-data tables share: the test, the leading cells of a
// well's row, the flag icons, the permission to exclude, the rebuild on the
// managers' signals and the batch exclusion of flagged cells. The rows list
// every read well of every plate that is not in a Blank group.
class AbstractRawDataModel : public QStandardItemModel
{
    Q_OBJECT

public:
    // Rows::Now builds them in the constructor (report writers); with
    // Rows::WhenScheduled the model starts with its headers only and a
    // suspended, dirty scheduler: the rows come when the caller resumes it
    // (a page that may never be shown).
    enum class Rows { Now, WhenScheduled };

    ~AbstractRawDataModel() override;

    int numColumnsToSkip() const;
    virtual int outlierColumn() const = 0;
    RebuildScheduler *rebuildScheduler() const;
    // Whether the user may exclude wells and edit reasons here.
    bool mayMarkOutliers() const;

    // Removes every row and builds them again from the test, unflagged.
    void populateModel();

public slots:
    // Re-evaluates the active flag rules on every row.
    void determineFlaggedWells();
    // Rebuilds the rows, then their flags.
    void refresh();

protected:
    AbstractRawDataModel(QSharedPointer<CTest> test, QObject *parent);
    // Connects the managers' signals; the subclass calls it once its headers stand.
    void start(Rows rows);

    // Appends the rows, signals blocked.
    virtual void fillRows() = 0;
    // Flags the rows' cells, signals blocked.
    virtual void evaluateFlags() = 0;

    // Builds rows only for wells that have been read and are not Blank.
    static bool isListed(const CWellData &well);
    // Flags or unflags the value cell; true when it is flagged now.
    bool evaluateFlag(WellDataItem *cell, const QString &column) const;
    // One "Exclude Flagged Wells" step from the flagged value cells of the
    // columns first .. last that pass accept and whose well is not already
    // excluded for the cell's analyte: an excluded well keeps the reason it has.
    void excludeFlaggedCells(int first, int last, const std::function<bool(const WellDataItem *)> &accept);
    // Undo steps need the policy's permission and a live test.
    bool runCommand(class QUndoCommand *command);

    QSharedPointer<CTest> m_test;
    QIcon m_warningIcon;
    QIcon m_checkedIcon;
    QIcon m_flagIcon;

private:
    RebuildScheduler *m_scheduler = nullptr;
};
