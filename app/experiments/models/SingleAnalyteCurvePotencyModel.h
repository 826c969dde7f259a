#pragma once

#include <QList>
#include <QSharedPointer>
#include <QStandardItemModel>
#include <QString>

class CTest;
class RebuildScheduler;

// The relative-potency table of one experiment with one row per analyte and
// compared curve, the figures as columns; the column titles decide what
// each column holds. Empty until a control curve is set. Owned by its Qt
// parent; holds the test by shared pointer.
class SingleAnalyteCurvePotencyModel : public QStandardItemModel
{
    Q_OBJECT

public:
    SingleAnalyteCurvePotencyModel(int experimentId, QSharedPointer<CTest> test, QObject *parent = nullptr);
    SingleAnalyteCurvePotencyModel(int experimentId, QSharedPointer<CTest> test, const QList<QString> &titles,
                                   QObject *parent = nullptr);
    ~SingleAnalyteCurvePotencyModel() override;

    static QList<QString> defaultTitles();

    Qt::ItemFlags flags(const QModelIndex &index) const override;

    int experimentId() const;
    int controlCurveIndex() const;
    // The position of the control in the experiment's curves; fills the table.
    void setControlCurveIndex(int index);
    // Owned by the model; off (rebuild at once) until a page says otherwise.
    RebuildScheduler *rebuildScheduler() const;

public slots:
    void repopulateModel();
    void onGroupRenamed(int plateId, QString oldName, QString newName);
    void onAnalyteRenamed(int analyteId);

private:
    void rebuild();

    int m_experimentId;
    QSharedPointer<CTest> m_test;
    int m_controlCurveIndex = -1;
    QList<QString> m_titles;
    RebuildScheduler *m_scheduler = nullptr;
};
