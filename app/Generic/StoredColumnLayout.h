#pragma once

#include "ColumnSetting.h"

#include <QList>
#include <QMap>
#include <QString>
#include <functional>

class QHeaderView;

// Puts a table's columns back where a stored layout (column title to state)
// had them: sort indicator and position. Whoever calls it decides how a
// stored hidden state shows (the column panel ticks its list, a page hides
// the section), through showHidden, which is given each stored column with
// the visual place it took. A title no longer in the table is ignored; a
// stored place the table does not have leaves that column where it is.
namespace StoredColumnLayout {

void apply(QHeaderView *header, const QList<QString> &titles, const QMap<QString, ColumnSetting> &columns,
           const std::function<void(int logical, int visual, const ColumnSetting &setting)> &showHidden);

} // namespace StoredColumnLayout
