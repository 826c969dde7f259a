/*
 * Helpers shared by analyte lists. They fill a list widget with the test's current analyte names,
 * all checked, and tick or untick every row. They read the checked rows back as names or as
 * analyte ids. Ids are looked up by row position, so they rely on the rows still matching the
 * order populate saw.
 */
#include "AnalyteCheckList.h"

#include "CAnalytes.h"
#include "CTest.h"

#include <QListWidget>

namespace AnalyteCheckList {

void populate(QListWidget *list, const CTest *test)
{
    // Cleared first, so a null test leaves an empty list.
    list->clear();
    if (!test)
        return;
    const QStringList names = test->analyteList()->currentNames();
    for (const QString &name : names) {
        auto *item = new QListWidgetItem(name, list);
        item->setCheckState(Qt::Checked);
    }
}

void setAll(QListWidget *list, bool checked)
{
    // An empty list is left as it is.
    for (int row = 0; row < list->count(); ++row)
        list->item(row)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

QList<QString> checkedNames(const QListWidget *list)
{
    QList<QString> names;
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->checkState() == Qt::Checked)
            names << list->item(row)->text();
    }
    return names;
}

QList<int> checkedIds(const QListWidget *list, const CTest *test)
{
    QList<int> ids;
    if (!test)
        return ids;
    const CAnalytes *analytes = test->analyteList();
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->checkState() != Qt::Checked)
            continue;
        // The list is a picture taken when the test was set; an analyte
        // removed since leaves a row without an id.
        const int id = analytes->idAt(row);
        // Negative ids are dropped rather than returned, so the result can be shorter than the
        // number of checked rows.
        if (id >= 0)
            ids << id;
    }
    return ids;
}

} // namespace AnalyteCheckList
