#pragma once

#include <QObject>

// The program's item-data roles beyond Qt's own. Every model, proxy,
// delegate and report writer reads and writes cells through these numbers,
// so they are fixed: stored layouts and the paste protocol depend on them.
class CUserRoles : public QObject
{
    Q_OBJECT

public:
    enum Roles : int {
        WellDataRole = Qt::UserRole + 100,      // 356: copy of the well's CWellData
        ReplicateRole = Qt::UserRole + 101,     // bool: another row stands for this row's replicate group
        CurveColorRole = Qt::UserRole + 102,    // QColor of a standard-curve row
        PlateIdRole = Qt::UserRole + 103,       // int
        AnalyteNameRole = Qt::UserRole + 106,   // QString
        StatisticRole = Qt::UserRole + 107,     // QString: the display rules' key of the cell
        AnalyteIdRole = Qt::UserRole + 109,     // int
        WellLocationRole = Qt::UserRole + 110,  // CWellLocation
        FlaggedRole = Qt::UserRole + 111,       // bool: the value breaks a flag rule
        OutlierRole = Qt::UserRole + 112,       // bool
        SortKeyRole = Qt::UserRole + 113,       // int: sort order of a cell that shows no number
        UnitsRole = Qt::UserRole + 114,         // QString
        EditPrecisionRole = Qt::UserRole + 115, // int: decimals when editing
        GroupDataRole = Qt::UserRole + 117,     // CGroupData of the row
        FormatRuleRole = Qt::UserRole + 118,    // FormatRule of the cell
        MaxValueRole = Qt::UserRole + 119,      // double: largest value an editor accepts
        MaxLengthRole = Qt::UserRole + 120,     // int: longest text an editor accepts
        GraphPointRole = Qt::UserRole + 121,    // QPointF of a results row for the curve chart
        ChartPointRole = GraphPointRole,
        WarningCodeRole = Qt::UserRole + 122,   // QString such as "BLOQ" or "ND"
        FlagTextRole = WarningCodeRole,
        // A paste of several cells: the first cell starts a batch, the last
        // applies it as one edit.
        BulkUpdateBeginRole = Qt::UserRole + 123,
        BulkUpdateContinueRole = Qt::UserRole + 124,
        BulkUpdateEndRole = Qt::UserRole + 125,
        // bool: a statistic of a replicate set with no well in use, which
        // has no number (not merely none the curve could give)
        NoWellInUseRole = Qt::UserRole + 126
    };
    Q_ENUM(Roles)

    using QObject::QObject;
};
