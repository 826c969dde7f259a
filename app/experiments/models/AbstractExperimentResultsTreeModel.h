#pragma once

#include "CCurveFit.h"
#include "CCurveFitMap.h"
#include "CCurveInfo.h"
#include "CGroupData.h"
#include "CTreeItem.h"
#include "CWellLocation.h"
#include "ConcentrationEstimate.h"
#include "QAbstractExperimentItemModel.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QMap>
#include <QString>

#include <optional>
#include <utility>

class CPlateData;
class CWellData;
class CurveFittingApi;
class RebuildScheduler;

// Base of the two results trees of one experiment. Owns the tree of rows and
// rebuilds it in two passes (the rows, then their values) whenever the test
// reports a change the rows depend on, through a RebuildScheduler (at once
// unless the page showing the model asks for coalescing or suspends it; a
// dirty model keeps answering from its last rows, which are copies). Keeps
// the curve identifiers of the experiment's fitted curves for one rebuild
// and turns the flags of an estimate into a cell decoration. Owned by its Qt
// parent.
class AbstractExperimentResultsTreeModel : public QAbstractExperimentItemModel
{
    Q_OBJECT

public:
    // One row of a results tree: the cells live in the CTreeItem part, these
    // fields say which well or replicate group the row stands for.
    class CustomTreeItem : public CTreeItem
    {
    public:
        CustomTreeItem(const QMap<int, QList<QVariant>> &roleData, CTreeItem *parent);
        ~CustomTreeItem() override;

        int plateId = -1;
        CWellLocation location;
        QString standardName;
        CCurveFitMap multiAnalyteFit;
        CCurveFit::FitOption singleAnalyteFit = CCurveFit::FourPL;
        CGroupData groupData{CGroupData::Blank};
        int analyteId = -1;
        QColor curveColor;
        QString statistic;
    };

    AbstractExperimentResultsTreeModel(int experimentId, QSharedPointer<CTest> test, QObject *parent = nullptr);
    ~AbstractExperimentResultsTreeModel() override;

    CTreeItem *root() const override;
    // Fonts and text alignments of the rows follow from their place in the
    // tree, their exclusion and the column (the headers' alignments); they
    // are answered here rather than stored in every cell of every row.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Owned by the model; off (rebuild at once) until a page says otherwise.
    RebuildScheduler *rebuildScheduler() const;

    // "A1 A2 B1": whole-plate texts joined by single blanks.
    static QString replicateString(const QList<CWellLocation> &locations);
    // 0 when no well is an outlier for the analyte, 2 when all are, else 1.
    static int outlierCheckState(const QList<CWellData> &wells, int analyteId);
    // Icon (a QIcon, or invalid), tooltip and short text of an estimate's flags.
    void getWarningDecorations(const QList<FittedConcFlag> &fittedFlags, const QList<BackCalcFlag> &backCalcFlags,
                               CGroupData::GroupType type, QVariant &icon, QVariant &tooltip,
                               QVariant &text) const;

    virtual void setUnits(const QString &units);
    QString units() const;

    // The defect thresholds the single-analyte rows test against.
    int defectBinLimit() const { return m_defectBinLimit; }
    double lowerDefectScoreLimit() const { return m_lowerDefectScoreLimit; }
    double upperDefectScoreLimit() const { return m_upperDefectScoreLimit; }
    double defectsPerEventLimit() const { return m_defectsPerEventLimit; }

public slots:
    // Asks the scheduler for a full rebuild.
    void updateCachedData() override;
    // Recomputes every row's values, keeping the rows.
    void populateTreeWithData();
    void showResultsBelowLodChanged();
    void listenToTest() override;
    void unlistenToTest() override;

protected:
    virtual void populateIndividualWellNode(const CPlateData &plate, const CWellData &well,
                                            CustomTreeItem *item) = 0;
    virtual void populateRollupNode(const CPlateData &plate, const QList<CWellLocation> &locations,
                                    const QList<CWellData> &wells, CustomTreeItem *item) = 0;
    virtual void autoFlagRulesChanged() = 0;
    virtual void createTreeStructure() = 0;
    virtual void createRootNode();
    virtual void setAlignment(CTreeItem *item) = 0;
    // The font of a row's cell; invalid past the row's columns.
    virtual QVariant rowFont(const CustomTreeItem *row, int column) const = 0;
    // Roles whose values follow from a filled row's record (its group,
    // curve, analyte or statistic) and the column alone: answered here
    // instead of being stored in every cell of every row. False when the
    // cell keeps the role itself.
    virtual bool rowConstant(const CustomTreeItem *row, int column, int role, QVariant &value) const;
    // Called before a pass fills the rows' values: what rowConstant()
    // answers from is taken here, so that rows keep answering as they were
    // filled until the next pass.
    virtual void populateStarted() {}
    // The roll-up or well font, italic (child rows) and struck out (excluded).
    QVariant font(bool rollup, bool italic, bool struckOut) const;
    // Called inside the rebuild's reset before the rows are made.
    virtual void prepareRebuild() {}
    // An analyte was renamed (before the rebuild it requests).
    virtual void analyteRenamed() {}

    // A roll-up of the tree: a run well of one of a curve's sample groups and
    // the run wells of its replicate set (itself first), each with its group.
    struct ReplicateSet {
        CWellLocation location;
        CGroupData group;
        QList<std::pair<CWellLocation, CGroupData>> members;
    };
    // The replicate sets of a plate's run wells whose group is one of
    // groups, in well order, each well in one set only. They do not depend on
    // the analyte, so a rebuild finds them once per curve and plate.
    static QList<ReplicateSet> replicateSets(const CPlateData &plate, const QList<QString> &groups);

    // Installs a new root. Inside a rebuild the old root lives until the
    // reset has ended, so that no view meets a deleted row.
    void replaceRoot(CTreeItem *root);
    // A row record for createTreeStructure, its fields at their defaults and
    // without values, whose parent is the given node (the caller appends
    // it). Inside a rebuild it reuses a row of the tree being replaced: the
    // same rows come back after most edits, and refilling their lists costs
    // far less than freeing and allocating them again.
    CustomTreeItem *newRow(CTreeItem *parent);
    void refreshCurveMap();
    // The adapter's identifier of a curve key; empty when the map lacks it.
    QString curveIdFor(const QString &standardName, CCurveFit::FitOption fit, int analyteId) const;
    // The statistics a roll-up row shows of its replicate set, in both trees.
    enum class SetStatistic { Mean, MeanSd, MeanCv, MeanRecovery, Response, ResponseSd, ResponseCv };
    // One statistic of a set's wells on a curve and analyte, as the adapter
    // computes it over the wells it counts (not excluded, with a response).
    // A set with no such well has nothing to measure: every statistic is then
    // invalid, so that no report reads the adapter's 0 as a measured zero.
    // Null adapter: invalid.
    static ConcentrationEstimate statisticOfSet(CurveFittingApi *adapter, SetStatistic statistic,
                                                const QList<CWellData> &wells, const QString &curveId,
                                                int analyteId);
    // Whether the statistics count any of the set's wells for the analyte;
    // the cells of a set without one carry CUserRoles::NoWellInUseRole.
    static bool anyWellInUse(const QList<CWellData> &wells, int analyteId);
    // The cell of a value: its number, or the missing-value text.
    static QVariant shownValue(const ConcentrationEstimate &value);
    // The adapter's estimate of the well at (plate, location); one call per
    // well, curve and analyte within one pass over the rows.
    ConcentrationEstimate estimate(int plateId, const CWellLocation &location, const CWellData &well,
                                   const QString &curveId, int analyteId, bool unknown);
    // True inside the rebuild's reset: cell changes must not be announced.
    bool isRebuilding() const;
    bool mayMarkOutliers() const;
    // The row of a valid index; null for the root (which is no row record).
    CustomTreeItem *rowItem(const QModelIndex &index) const;
    QString analyteName(int analyteId) const;
    // As CWellLocation::toString(WholePlate) and replicateString(), from
    // texts made once per location: every rebuild shows the same wells.
    QString locationText(const CWellLocation &location) const;
    QString replicateText(const QList<CWellLocation> &locations) const;
    // A 10 x 10 pixmap of the colour, made once per colour.
    QVariant swatch(const QColor &color) const;
    // The number a cell shows, for the flag rules: nothing for an empty
    // cell or text that is no number.
    static std::optional<double> shownNumber(const QVariant &shown);
    // Writes tooltip and icon into a cell; the changed roles (tooltip first).
    QList<int> writeFlag(CTreeItem *item, int column, const QVariant &tooltip, const QVariant &icon);

    QIcon m_ndIcon;
    QIcon m_extOverIcon;
    QIcon m_extUnderIcon;
    QIcon m_warningIcon;
    QFont m_rollupFont;
    QFont m_wellFont;

private:
    void rebuild();
    // Detaches every row below the root into the spares newRow() hands out.
    void retireRows();
    void onAnalyteNameChanged(int analyteId);

    int m_defectBinLimit = 10000;
    double m_lowerDefectScoreLimit = 2.0;
    double m_upperDefectScoreLimit = 4.0;
    double m_defectsPerEventLimit = 0.01;
    CTreeItem *m_root = nullptr;
    CTreeItem *m_retiredRoot = nullptr;
    QString m_units;
    QMap<CCurveInfo, QString> m_curveMap;
    // font(): index rollup * 4 + italic * 2 + struck out.
    QVariant m_fonts[8];
    RebuildScheduler *m_scheduler = nullptr;
    bool m_rebuilding = false;
    bool m_memoising = false;
    // Which estimate: plate id, well, curve identifier, analyte id and
    // whether the well is estimated as an unknown.
    struct EstimateKey
    {
        int plateId;
        CWellLocation location;
        QString curveId;
        int analyteId;
        bool unknown;
        bool operator==(const EstimateKey &other) const;
    };
    friend size_t qHash(const EstimateKey &key, size_t seed);
    QHash<EstimateKey, ConcentrationEstimate> m_estimates;
    QList<CustomTreeItem *> m_spareRows;
    mutable QHash<QRgb, QVariant> m_swatches;
    mutable QHash<quint32, QString> m_locationTexts;
};
