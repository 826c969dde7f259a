#pragma once

#include "AbstractExperimentResultsTreeModel.h"

#include <QVariant>

// The results tree of one experiment, one row set per analyte: for every
// curve and analyte of that curve the replicate groups of the curve's sample
// groups as roll-up rows with their wells below. Sample IDs, expected
// concentrations, dilutions, exclusions and exclusion reasons are edited
// through undo commands of the test. Owned by its Qt parent.
class SingleAnalyteExperimentResultsModel : public AbstractExperimentResultsTreeModel
{
    Q_OBJECT

public:
    enum Column {
        Plate = 0,
        Group,
        Location,
        WellId,
        Analyte,
        Expected,
        Dilution,
        SampleId,
        Standard,
        Fit,
        Result,
        Message,
        ResultSd,
        ResultCv,
        Response,
        ResponseCv,
        ResponseSd,
        Recovery,
        Count,
        Exclude,
        ExcludeReason,
        COLUMN_COUNT
    };

    SingleAnalyteExperimentResultsModel(int experimentId, QSharedPointer<CTest> test, QObject *parent = nullptr);
    ~SingleAnalyteExperimentResultsModel() override;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Writes the units into the "Expected" and "Result" headers.
    void setUnits(const QString &units) override;

    bool shouldSetDefectFlag(const CWellData &well, int analyteId) const;

protected:
    void populateIndividualWellNode(const CPlateData &plate, const CWellData &well, CustomTreeItem *item) override;
    void populateRollupNode(const CPlateData &plate, const QList<CWellLocation> &locations,
                            const QList<CWellData> &wells, CustomTreeItem *item) override;
    void autoFlagRulesChanged() override;
    void createTreeStructure() override;
    void createRootNode() override;
    void setAlignment(CTreeItem *item) override;
    QVariant rowFont(const CustomTreeItem *row, int column) const override;
    bool rowConstant(const CustomTreeItem *row, int column, int role, QVariant &value) const override;
    void populateStarted() override;

private:
    void resetNode(CustomTreeItem *item) const;
    void clearFlags(CustomTreeItem *item);
    void setPeakwiseFlags(const QList<FittedConcFlag> &fittedFlags, const QList<BackCalcFlag> &backCalcFlags,
                          CustomTreeItem *item);
    void setDefectFlag(CustomTreeItem *item);
    void setRollupWarningFlag(CustomTreeItem *item);
    void checkAutoFlagRule(const QModelIndex &parent);
    // A column the flag rules examine: its header and whether a rule names it.
    struct RuledColumn
    {
        int column;
        QString name;
        bool ruled;
    };
    void checkAutoFlagRule(const QModelIndex &parent, const QList<RuledColumn> &columns);
    QString header(int column) const;

    QVariant m_flagRuleIcon;
    // The headers and analyte names as the last pass over the rows found them.
    QList<QVariant> m_statisticHeaders;
    QHash<int, QString> m_analyteNames;
};
