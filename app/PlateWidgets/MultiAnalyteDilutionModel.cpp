/*
 * Holds the highest concentration of each analyte for the group dialog: one row per analyte of the
 * test, in the analyte list's order, each carrying the analyte id. Text typed into a concentration
 * is parsed into a number before it is stored. Numbers set directly, as autofill sets them, are
 * stored unchanged.
 */
#include "MultiAnalyteDilutionModel.h"

#include "CAnalytes.h"
#include "CReplicateData.h"
#include "CTest.h"
#include "CUserRoles.h"
#include "NumberEditing.h"

MultiAnalyteDilutionModel::MultiAnalyteDilutionModel(QSharedPointer<CTest> test, QObject *parent)
    : QStandardItemModel(parent)
{
    setHorizontalHeaderLabels({QStringLiteral("Analyte"), QStringLiteral("High Concentration"),
                               QStringLiteral("Action")});
    const CAnalytes *analytes = test->analyteList();
    const QStringList names = analytes->currentNames();
    for (int i = 0; i < names.size(); ++i) {
        const int id = analytes->idAt(i);
        auto *name = new QStandardItem(names.at(i));
        name->setEditable(false);
        // The id rides on both the name and the concentration item, so the row's analyte can be
        // read from either column.
        name->setData(id, CUserRoles::AnalyteIdRole);
        auto *concentration = new QStandardItem;
        concentration->setData(1000, Qt::DisplayRole);
        concentration->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        concentration->setData(QStringLiteral("Expected"), CUserRoles::StatisticRole);
        concentration->setData(id, CUserRoles::AnalyteIdRole);
        // The third item stays empty; the dialog places its button there.
        appendRow({name, concentration, new QStandardItem});
    }
}

bool MultiAnalyteDilutionModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only text for a concentration is parsed. Other columns, other roles and values that are not
    // text go to the base class unchanged.
    if (index.column() != 1 || (role != Qt::DisplayRole && role != Qt::EditRole)
        || value.metaType().id() != QMetaType::QString)
        return QStandardItemModel::setData(index, value, role);
    const std::optional<double> number = NumberEditing::readNumber(value.toString(), QLocale());
    // Text that is refused returns false and stores nothing.
    return number && QStandardItemModel::setData(index, *number, role);
}

void MultiAnalyteDilutionModel::populateReplicateDataWithDilution(CReplicateData &data) const
{
    for (int row = 0; row < rowCount(); ++row) {
        const int id = index(row, 0).data(CUserRoles::AnalyteIdRole).toInt();
        data.setHighestConcentration(index(row, 1).data(Qt::DisplayRole).toDouble(), id);
    }
}

void MultiAnalyteDilutionModel::autoFillFromRow(int row)
{
    const QVariant value = index(row, 1).data(Qt::DisplayRole);
    for (int later = row + 1; later < rowCount(); ++later)
        setData(index(later, 1), value, Qt::DisplayRole);
}
