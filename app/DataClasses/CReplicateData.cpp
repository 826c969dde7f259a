/*
 * Holds a replicate pattern's settings as plain stored values. The only logic is the highest
 * concentration, which is one common value plus optional per-analyte overrides that fall back to
 * the common one when read.
 */
#include "CReplicateData.h"

CReplicateData::CReplicateData(int count, Sequence sequence, double highestConcentration, Order order,
                               double dilutionFactor, bool insertBlank)
    : m_insertBlank(insertBlank)
    , m_count(count)
    , m_highestConcentration(highestConcentration)
    , m_dilutionFactor(dilutionFactor)
    , m_sequence(sequence)
    , m_order(order)
{
}

int CReplicateData::replicateCount() const
{
    return m_count;
}

void CReplicateData::setCount(int count)
{
    m_count = count;
}

double CReplicateData::highestConcentration(int analyteId) const
{
    // An analyte without its own entry falls back to the common value: with a common value of 100
    // and entries {3: 50}, analyte 3 gives 50 and analyte 7 gives 100.
    return m_highestConcentrations.value(analyteId, m_highestConcentration);
}

void CReplicateData::setHighestConcentration(double concentration, int analyteId)
{
    // Only ids below zero set the common value; id 0 is stored as an override like any other.
    if (analyteId < 0)
        m_highestConcentration = concentration;
    else
        m_highestConcentrations.insert(analyteId, concentration);
}

QList<int> CReplicateData::analyteIds() const
{
    // Lists only analytes that have their own entry, in ascending id order because the map is
    // sorted; analytes that only fall back are not listed.
    return m_highestConcentrations.keys();
}

void CReplicateData::setAnalyteIds(const QList<int> &analyteIds)
{
    // Copies the common value as it stands at this call, so a later change to the common value
    // does not reach these entries, and ids left out keep the entries they have.
    for (int id : analyteIds)
        m_highestConcentrations.insert(id, m_highestConcentration);
}

double CReplicateData::dilutionFactor() const
{
    return m_dilutionFactor;
}

void CReplicateData::setDilutionFactor(double dilutionFactor)
{
    m_dilutionFactor = dilutionFactor;
}

CReplicateData::Sequence CReplicateData::sequence() const
{
    return m_sequence;
}

void CReplicateData::setSequence(const Sequence &sequence)
{
    m_sequence = sequence;
}

CReplicateData::Order CReplicateData::order() const
{
    return m_order;
}

void CReplicateData::setOrder(const Order &order)
{
    m_order = order;
}

bool CReplicateData::insertBlank() const
{
    return m_insertBlank;
}

void CReplicateData::setInsertBlank(bool insertBlank)
{
    m_insertBlank = insertBlank;
}
