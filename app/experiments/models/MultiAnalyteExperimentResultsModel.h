#pragma once

#include "AbstractExperimentResultsTreeModel.h"

#include <QHash>
#include <QList>
#include <QVariant>

// The results tree of one experiment with the analytes side by side: each
// row holds one statistic of a replicate set (roll-up) or of one of its
// wells, each analyte a column. The analyte columns are tied to the
// analytes' ids when the headers are made (at construction and on a
// rename). Sample IDs and exclusions (for every analyte at once) go out as
// undo commands of the test. Owned by its Qt parent.
class MultiAnalyteExperimentResultsModel : public AbstractExperimentResultsTreeModel
{
    Q_OBJECT

public:
    static constexpr int LEADING_COLUMNS = 6;

    MultiAnalyteExperimentResultsModel(int experimentId, QSharedPointer<CTest> test, QObject *parent = nullptr);
    ~MultiAnalyteExperimentResultsModel() override;

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // The eight statistics of a replicate set, in row order.
    QStringList statistics() const;
    // The analyte each analyte column shows, in column order.
    QList<int> columnAnalyteIds() const;

    int outlierCheckState(const CWellData &well) const;
    int outlierCheckState(const QList<CWellData> &wells) const;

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
    void prepareRebuild() override;
    void analyteRenamed() override;

private:
    // ruled: whether a rule names a statistic, asked once per walk.
    void checkAutoFlagRule(const QModelIndex &parent, QHash<QString, bool> *ruled = nullptr);
    int excludeColumn() const;
    QString header(int column) const;

    QList<QVariant> m_leadingHeaders;
    QList<QVariant> m_trailingHeaders;
    QVariant m_flagIcon;
    QList<int> m_columnAnalyteIds;
    bool m_headersStale = false;
};
