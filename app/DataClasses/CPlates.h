#pragma once

#include "CCurveFit.h"
#include "CCurveInfo.h"
#include "CGroupData.h"
#include "CPlateData.h"
#include "CReplicateData.h"
#include "CTestDataManager.h"
#include "CWellData.h"
#include "CWellLocation.h"
#include "StandardCurve.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QSharedPointer>
#include <QString>

class BulkUpdatePlateRequest;
class CAnalytes;
class CGroups;
class CurveFittingApi;
class OutlierWell;
struct SuitabilityTesting;

// The test's manager of plates. Every well edit goes through it by plate id:
// it changes the plate, marks the cached standard curves of that plate stale
// where the edit can change them (the first read refits them), and announces
// the change. It also keeps
// the catalogue of the plates' groups (group names are unique across the
// plates), the standards taken over from other tests (in memory only) and
// the cache of fitted standard curves, which is also what relative potency
// compares.
//
// The order of the signals is part of the contract: the plate tree relies on
// a new group being announced by groupAdded before groupMembersChanged, and
// every well or plate edit ends with dataChanged. A plate id the manager
// does not hold makes lookups null and edits nothing (logged), except where
// an operation says otherwise.
class CPlates : public CTestDataManager
{
    Q_OBJECT

public:
    explicit CPlates(QObject *parent = nullptr);
    ~CPlates() override;

    CPlateData *at(int index) const override;
    CPlateData *find(int id) const override;
    // A bad position does nothing.
    void removeAt(int index) override;
    void remove(int id) override;
    QString defaultName() const override;
    // A 384-well plate.
    CTestData *createData() override;

    CPlateData *plate(int id) const;
    int plateIndex(QString name) const;
    QList<CPlateData> values() const;
    QList<CWellLocation> wellLocations(int id) const;
    // Logs a critical message for a position outside the plates.
    bool validIndex(int index) const;
    void setAnalytesList(CAnalytes *analytes);
    // Cached curves are not refitted by this.
    void setSignalProcessor(QSharedPointer<CurveFittingApi> adapter);
    // A negative id means every analyte of the test, in the manager's order.
    QList<int> analytesToChange(int analyte) const;

    QList<CGroupData> localGroups() const;
    QList<QString> localGroupNames() const;
    QList<QString> standardGroupNames() const;
    QList<QString> allGroupNames() const;
    int findPlateIdForGroup(const QString &name) const;
    CGroupData::GroupType groupType(const QString &name) const;
    // A Blank group for a name that is no local group.
    CGroupData groupDataWithName(const QString &name) const;
    QString nextAvailableGroupName(CGroupData::GroupType type, QString base) const;
    QString defaultGroupName(const CGroupData::GroupType &type) const;
    // The name of the group the wells now belong to; "" when nothing was grouped.
    QString groupWells(int plate, const QList<CWellLocation> &wells, const CGroupData::GroupType &type,
                       CReplicateData pattern, const QString &name);
    void createReplicateGroup(int plate, const CReplicateData &pattern, CGroupData::GroupType type,
                              const QList<CWellLocation> &wells);
    void ungroupWells(int plate, const QList<CWellLocation> &wells);
    bool renameGroup(const QString &oldName, const QString &newName);
    void resetWells(int plate, const QList<CWellLocation> &wells);
    QList<CWellLocation> wellsIncludingReplicates(const CPlateData &plate, const QList<CWellLocation> &wells) const;
    QList<CWellLocation> wellIncludingReplicates(const CPlateData &plate, const CWellLocation &well) const;

    void setSampleId(int plate, const CWellLocation &well, const QString &sampleId);
    void setExpectedConcentration(int plate, const CWellLocation &well, double concentration, int analyte);
    void setExpectedConcentrations(int plate, const CWellLocation &well, const QMap<int, double> &concentrations);
    void setDilutionFactor(int plate, const CWellLocation &well, double dilutionFactor, int analyte);
    void setDilutionFactors(int plate, const CWellLocation &well, const QMap<int, double> &dilutionFactors);
    void setResponse(int plate, const CWellLocation &well, double response, int analyte);
    void setRawSignalValues(int plate, const CWellLocation &well, const QMap<QString, double> &values, int analyte);
    void addRawSignalValue(int plate, const CWellLocation &well, const QString &name, double value, int analyte);
    // The same for many wells, the value at each well's index: one edit.
    void addRawSignalValues(int plate, const QList<CWellLocation> &wells, const QString &name,
                            const QList<double> &values, int analyte);
    void setNoise(int plate, const CWellLocation &well, double noise);
    void setScanTimeSeconds(int plate, const CWellLocation &well, double seconds);
    void setDefectsPerDe(int plate, const CWellLocation &well, double defectsPerDe);
    void setOutlier(int plate, const CWellLocation &well, bool outlier, int analyte);
    void setOutlierReason(int plate, const CWellLocation &well, QString reason, int analyte);
    void setRunStatus(int plate, const CWellLocation &well, CWellData::WellRunStatus status);
    void setShouldRunWells(int plate, const QList<CWellLocation> &wells, bool shouldRun);
    void setReplicateGroup(int plate, const CWellLocation &well, int number);
    void renumberReplicates(int plate);
    void clearRunResults(int plate);
    void clearRunResultsAllPlates();
    void renameQuadrant1(int plate, const QString &name);
    void renameQuadrant2(int plate, const QString &name);
    void renameQuadrant3(int plate, const QString &name);
    void renameQuadrant4(int plate, const QString &name);
    // No check and no signal.
    void setTypeName(int plate, const QString &typeName);
    // Both refresh and emit dataChanged even for a bad id or an empty list.
    void excludeWells(int plate, const QList<OutlierWell> &wells);
    void includeWells(int plate, const QList<OutlierWell> &wells);
    void changePlateSize(int plate, CPlateData::PlateSize size);
    // Without propagation every value goes to the listed well alone: the
    // undo of a paste gives each well, replicate partners included, its own
    // old value back.
    void bulkUpdateWells(int plate, const BulkUpdatePlateRequest &request, bool propagateToReplicates = true);

    // Spread each listed value to the well's replicate partners. A value
    // listed for a well itself wins over one spread from a partner.
    static void includeReplicates(QMap<CWellLocation, QString> &updates, const CPlateData *plate);
    static void includeReplicates(QMap<CWellLocation, double> &updates, const CPlateData *plate);

    // The cached curve, fitted and cached first when the cache lacks it or
    // holds it stale.
    StandardCurve standardCurve(const QString &group, const CCurveFit::FitOption &fit, int analyte);
    StandardCurve standardCurve(const CCurveInfo &key);
    // The test curve against the reference curve.
    SuitabilityTesting relativePotency(const CCurveInfo &reference, const CCurveInfo &test);
    // Marks the cached curves whose standard group lies on the plate stale,
    // with the plate as it is now: a read refits them from it, so a curve
    // equals what a refit at this call would have given, however many edits
    // came between, and a series of edits fits each curve once.
    void refreshStandardCurveData(int plate);
    // How many curves this manager has fitted; refits are counted with it.
    qint64 fitCount() const;
    void refreshExternalCurves();
    // The external name the group gets here; "" when the other manager has
    // no such group. analyteMap maps a marker number to the other test's
    // analyte id.
    QString addExternalStandard(const QString &group, CPlates *other, QMap<int, int> analyteMap);

public slots:
    void onAnalysisParametersChanged();

signals:
    void plateSizeChanged(int plate);
    void groupAdded(int plate, CGroupData group);
    void groupRenamed(int plate, QString oldName, QString newName);
    void groupRemoved(int plate, QString name);
    void groupMembersChanged(int plate);

private:
    // Plate undo commands save and put back the local groups and the cache
    // with their plate snapshots.
    friend class QPlateCommand;

    // The plate of an id, after the position check; null when it fails.
    CPlateData *checkedPlate(int id) const;
    StandardCurve fitCurve(const CPlateData &plate, const CCurveInfo &key) const;
    // How an edit bears on the cached curves: NoCurveField changes nothing
    // a fit reads; Values changes what fits read of the edited wells only
    // (their groups and replicate numbers stay); Unrefreshed changes fields
    // fits read without marking any curve.
    enum class CurveImpact { NoCurveField, Values, Unrefreshed };

    template <typename Setter>
    void editWellAndReplicates(int plate, const CWellLocation &well, CurveImpact impact, Setter setter);
    template <typename Setter>
    void editPlate(int plate, const QList<CWellLocation> &wells, CurveImpact impact, Setter setter);
    // Before an edit that changes fields fits read without refreshing them:
    // the curves to be refitted from the plate as it is get a copy of it.
    void pinStaleCurves(int plate);
    void pinAllStaleCurves();
    // After an edit of the values of these wells only.
    void refreshTouchedCurves(int plate, const QList<CWellLocation> &wells);
    void markStale(const QList<CCurveInfo> &keys, int plate);
    void itemsAboutToChange() override;

    // Fitted curves by key. A stale curve is refitted on its next read,
    // from a copy of its plate as it was when marked (staleSources), or from
    // its plate as it is (stalePlates, by plate id) while nothing a fit reads
    // has changed there since: edits that change such fields without a
    // refresh copy the plate first (pinStaleCurves), so a value edit copies
    // no wells. A plate in inSync has every cached curve of its groups equal
    // to a fit of the plate as it is, so a value edit need only mark the
    // curves of the groups it touches.
    struct CurveCache
    {
        QHash<CCurveInfo, StandardCurve> curves;
        QHash<CCurveInfo, CPlateData> staleSources;
        QHash<CCurveInfo, int> stalePlates;
        QHash<QString, QList<CCurveInfo>> keysOfGroup;
        QSet<int> inSync;
    };

    CGroups *m_localGroups;
    CGroups *m_externalGroups;
    QMap<QString, CPlateData> m_externalPlates;
    CurveCache m_curveCache;
    mutable qint64 m_fitCount = 0;
    QSharedPointer<CurveFittingApi> m_adapter;
    CAnalytes *m_analytes = nullptr;
};
