#include "StoredColumnLayout.h"

#include <QHeaderView>

#include <algorithm>

namespace StoredColumnLayout {

void apply(QHeaderView *header, const QList<QString> &titles, const QMap<QString, ColumnSetting> &columns,
           const std::function<void(int logical, int visual, const ColumnSetting &setting)> &showHidden)
{
    if (!header || columns.isEmpty())
        return;
    // Each column with the place it is to take: its stored place, or its
    // model position when nothing is stored under its title.
    struct Placement {
        int target;
        int logical;
        ColumnSetting setting;
        bool stored;
    };
    QList<Placement> placements;
    const int count = int(titles.size());
    for (int logical = 0; logical < count; ++logical) {
        const auto stored = columns.constFind(titles.at(logical));
        if (stored == columns.constEnd()) {
            placements.append({logical, logical, ColumnSetting(), false});
            continue;
        }
        if (stored->hasSortIndicator())
            header->setSortIndicator(logical, stored->sortOrder());
        // A layout kept when the table had more columns may name a place
        // this table does not have: the column stays where and as it is.
        const int visual = stored->visualIndex();
        if (visual >= 0 && visual < count)
            placements.append({visual, logical, *stored, true});
    }
    // Placing from the left, a column taken from the right of its place never
    // shifts the columns already placed, so a whole stored order comes back
    // as it was kept. Where a stored place and a model place meet, the
    // stored column comes second and so takes the place.
    std::stable_sort(placements.begin(), placements.end(), [](const Placement &a, const Placement &b) {
        return a.target != b.target ? a.target < b.target : (!a.stored && b.stored);
    });
    for (const Placement &placement : std::as_const(placements)) {
        header->moveSection(header->visualIndex(placement.logical), placement.target);
        if (placement.stored && showHidden)
            showHidden(placement.logical, placement.target, placement.setting);
    }
}

} // namespace StoredColumnLayout
