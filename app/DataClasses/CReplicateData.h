#pragma once

#include <QList>
#include <QMap>

// The pattern that turns a selection of wells into replicate groups with a
// dilution series: wells per group, direction, rising or falling levels,
// highest concentration per analyte, dilution factor and an optional blank.
// The plate carries it out (CPlateData::createReplicateGroup).
class CReplicateData
{
public:
    enum Sequence : qint32 {
        Vertical = 0,  // down the columns
        Horizontal = 1 // along the rows
    };
    enum Order : qint32 {
        Ascending = 0, // "Low to High": the first group gets the lowest level
        Descending = 1 // "High to Low"
    };

    CReplicateData(int count = 1, Sequence sequence = Vertical, double highestConcentration = 0.0,
                   Order order = Descending, double dilutionFactor = 1.0, bool insertBlank = false);

    int replicateCount() const;
    void setCount(int count);

    // The analyte's own value, else the common one.
    double highestConcentration(int analyteId) const;
    // A negative id sets the common value.
    void setHighestConcentration(double concentration, int analyteId);
    QList<int> analyteIds() const;
    // Each listed analyte gets the current common value, replacing its entry.
    void setAnalyteIds(const QList<int> &analyteIds);

    double dilutionFactor() const;
    void setDilutionFactor(double dilutionFactor);
    Sequence sequence() const;
    void setSequence(const Sequence &sequence);
    Order order() const;
    void setOrder(const Order &order);
    bool insertBlank() const;
    void setInsertBlank(bool insertBlank);

private:
    bool m_insertBlank;
    qint32 m_count;
    double m_highestConcentration;
    QMap<int, double> m_highestConcentrations;
    double m_dilutionFactor;
    Sequence m_sequence;
    Order m_order;
};
