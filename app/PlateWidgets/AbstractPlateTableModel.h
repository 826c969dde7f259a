#pragma once

#include "BulkUpdatePlateRequest.h"
#include "CPlateData.h"
#include "CWellLocation.h"

#include <QLocale>
#include <QSharedPointer>
#include <QStandardItemModel>
#include <QStringList>

#include <optional>

class CTest;
class RebuildScheduler;

// What the two well tables of the plate editor share: the plate they show,
// the turn of an edited or pasted cell into a command (one cell, one audited
// command; a paste of many, one "Paste Well Data" step), and the rebuild of
// the rows through a RebuildScheduler when the plates manager reports a
// change. The subclasses lay out the rows and say what each cell edits.
class AbstractPlateTableModel : public QStandardItemModel
{
    Q_OBJECT

public:
    ~AbstractPlateTableModel() override;

    // Roles 0 and 2 edit one cell; the paste roles collect a block.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    int plateId() const;
    // Owned by the model; off until the page that shows the model says so.
    RebuildScheduler *rebuildScheduler() const;
    // The locale pasted numbers are read in first (the view's); C follows.
    // Unset, the default locale at the time of the paste.
    void setNumberLocale(const QLocale &locale);

public slots:
    // Empties the table and fills it again from the plate.
    void populateModel();

signals:
    // Pasted cells that held no number and left their wells as they were,
    // each as "<well>: <text>", after the rest of the paste went through.
    void pastedCellsSkipped(const QStringList &cells);

protected:
    // What a cell edits.
    enum class Target {
        None,         // nothing: the edit is refused
        Ignored,      // nothing, yet the edit counts as taken
        SampleId,
        Concentration,
        Dilution,
    };

    AbstractPlateTableModel(QSharedPointer<CTest> test, int plateId, CWellLocation::LocationType type,
                            QObject *parent);

    virtual Target targetOf(const QModelIndex &index) const = 0;
    // The well a row stands for.
    virtual CWellLocation locationOf(const QModelIndex &index) const = 0;
    // Appends the rows of the plate to an empty table.
    virtual void fillRows(const CPlateData &plate) = 0;
    // Rewrites in place the rows of wells that changed; false when the rows
    // themselves would change, which needs a full rebuild.
    virtual bool patchRows(const CPlateData &plate) = 0;

    // Asks for a rebuild when the change concerns this model's plate.
    void requestRebuild(int plateId);
    bool handleSingleEdit(const QModelIndex &index, const QVariant &value, int role);
    bool handleBulkUpdate(const QModelIndex &index, const QVariant &value, int role);
    void appendToBulkUpdateRequest(const QModelIndex &index, const QVariant &value);

    bool isReplicate(const CPlateData &plate, const CWellLocation &location) const;

    QSharedPointer<CTest> m_test;
    int m_plateId = 0;
    CWellLocation::LocationType m_locationType = CWellLocation::WholePlate;
    BulkUpdatePlateRequest m_request;

private:
    // A cell's new number, or nothing when the text holds none.
    std::optional<double> numberOf(const QVariant &value) const;
    void rebuild();
    // "<well>: <text>", for the warning about a skipped cell.
    QString cellText(const QModelIndex &index, const QVariant &value) const;

    RebuildScheduler *m_scheduler = nullptr;
    std::optional<QLocale> m_numberLocale;
    QStringList m_skipped;
};
