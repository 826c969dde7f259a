#pragma once

#include <QList>
#include <QSharedPointer>
#include <QStandardItemModel>
#include <QString>

class CTest;
class RebuildScheduler;

// The relative-potency table of one experiment with four rows per compared
// curve (one per figure) and the analytes as columns. Each column title is
// resolved to an analyte once, when the model is built, so a rename only
// retitles its column and a title naming no analyte shows empty cells.
// Empty until a control curve is set. Has no meta-object of its own: its
// handlers are plain members connected by function pointer. Owned by its Qt
// parent.
class MultiAnalyteCurvePotencyModel : public QStandardItemModel
{
public:
    MultiAnalyteCurvePotencyModel(int experimentId, QSharedPointer<CTest> test, QObject *parent = nullptr);
    MultiAnalyteCurvePotencyModel(int experimentId, QSharedPointer<CTest> test, const QList<QString> &titles,
                                  QObject *parent = nullptr);
    ~MultiAnalyteCurvePotencyModel() override;

    Qt::ItemFlags flags(const QModelIndex &index) const override;

    int experimentId() const;
    int controlCurveIndex() const;
    void setControlCurveIndex(int index);
    RebuildScheduler *rebuildScheduler() const;
    // The column titles, in column order.
    QList<QString> titles() const;

    void repopulateModel();
    void onCurveInserted(int experimentId, int curveIndex);
    void onCurveRemoved(int experimentId, int curveIndex);
    void onCurveChanged(int experimentId, int curveIndex);
    void onAnalyteRenamed(int analyteId);

private:
    void rebuild();

    int m_experimentId;
    QSharedPointer<CTest> m_test;
    int m_controlCurveIndex = -1;
    QList<QString> m_titles;
    // Per column: the analyte its title named when built; -1 for "Curve"
    // and for titles that named none.
    QList<int> m_columnAnalyteIds;
    RebuildScheduler *m_scheduler = nullptr;
};
