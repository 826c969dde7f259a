#pragma once

#include "CGroupData.h"

#include <QBitArray>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>

class QDataStream;

// Everything known about one well: the user's layout, what a run produced
// and what the analysis decided. Per-analyte values are keyed by analyte id;
// an analyte exists for the well when one of its values is set.
// Plates hold wells by value and hand out copies.
class CWellData
{
public:
    enum WellRunStatus : qint32 {
        NoRunStatus = 0,
        RunWithResults = 1,
        ScanFailed = 2
        // other values read from files are kept as they are
    };

    CWellData();

    // The analytes a per-analyte setter changes: the given id when it is 0 or
    // more (created if absent), else every analyte that has a response.
    QList<int> analytesToChange(int analyteId) const;

    // 0 when never set.
    double expectedConcentration(int analyteId) const;
    void setExpectedConcentration(const double &concentration, int analyteId);
    bool hasExpectedConcentration(int analyteId) const;
    // Absent (NaN, MeasuredValue) when the input held no number for it; 0
    // when never set.
    double response(int analyteId) const;
    void setResponse(const double &response, int analyteId);
    bool hasResponse(int analyteId) const;
    double dilutionFactor(int analyteId) const;
    // Stores at least 1.0.
    void setDilutionFactor(const double &dilutionFactor, int analyteId);
    QMap<QString, double> rawSignalValues(int analyteId) const;
    void setRawSignalValues(const QMap<QString, double> &values, int analyteId);
    void addRawSignalValue(const QString &name, double value, int analyteId);
    bool isOutlier(int analyteId) const;
    // Keeps an entry also when clearing the flag.
    void setOutlier(bool outlier, int analyteId);
    QString getOutlierReason(int analyteId) const;
    void setOutlierReason(const QString &reason, int analyteId);

    QString sampleID() const;
    void setSampleID(const QString &sampleId);
    QMap<int, double> expectedConcentrations() const;
    void setExpectedConcentrations(const QMap<int, double> &concentrations);
    QMap<int, double> dilutionFactors() const;
    // The whole map as given, without the 1.0 floor.
    void setDilutionFactors(QMap<int, double> dilutionFactors);
    QMap<int, bool> getAnalyteToOutlierMap() const;
    void setAnalyteToOutlierMap(const QMap<int, bool> &outliers);
    const CGroupData &group() const;
    void setGroup(const CGroupData &group);
    int replicateGroup() const;
    void setReplicateGroup(int replicateGroup);
    bool shouldRun() const;
    void setShouldRun(bool shouldRun);
    WellRunStatus getRunStatus() const;
    void setRunStatus(const WellRunStatus &status);
    double getScanTimeSeconds() const;
    void setScanTimeSeconds(const double &seconds);
    double getNoise() const;
    void setNoise(const double &noise);
    double getDefectsPerDe() const;
    void setDefectsPerDe(const double &defectsPerDe);

    // Analytes with raw signal values whose outlier flag is set.
    int getOutlierAnalyteCount() const;

    // Calls visit(name, value) for the analyte's raw signal values in name
    // order, as rawSignalValues(analyteId) would list them, without building
    // the map.
    template<typename Visit>
    void visitRawSignalValues(int analyteId, Visit visit) const
    {
        const qsizetype slot = findSlot(analyteId);
        if (slot < 0 || !(m_analytes.at(slot).set & HasRaw))
            return;
        const qsizetype columns = m_rawNames.size();
        for (qsizetype c = 0; c < columns; ++c) {
            if (m_rawPresent.testBit(slot * columns + c))
                visit(m_rawNames.at(c), m_rawValues.at(slot * columns + c));
        }
    }

    bool operator==(const CWellData &other) const;
    bool operator!=(const CWellData &other) const;

private:
    // Which of an analyte's values the well holds.
    enum ValueFlag : quint8 {
        HasExpected = 1,
        HasResponse = 2,
        HasDilution = 4,
        HasOutlier = 8,
        HasReason = 16,
        HasRaw = 32
    };

    // One analyte's values in the well. A loaded plate holds thousands, so
    // they sit in one list per well instead of a map node per value.
    struct AnalyteValues
    {
        int id = 0;
        quint8 set = 0;
        bool outlier = false;
        double expected = 0.0;
        double response = 0.0;
        double dilution = 1.0;
        QString reason;
    };

    qsizetype findSlot(int analyteId) const;
    // The index of the analyte's entry, made (with an empty row of raw
    // values) when absent.
    qsizetype ensureSlot(int analyteId);
    // Calls change(index) for the entries a per-analyte setter changes (see
    // analytesToChange), without a list per call.
    template<typename Change>
    void forEachTarget(int analyteId, Change change);
    // The column of a raw signal name, made when absent.
    qsizetype rawColumn(const QString &name);
    void clearRawRow(qsizetype slot);

    QString m_sampleId;
    // By analyte id, ascending.
    QList<AnalyteValues> m_analytes;
    // Raw signal values as a grid: one row per entry of m_analytes, one
    // column per name any analyte of the well has (sorted as a map of names
    // sorts them), and a bit per cell for whether the analyte has the name.
    QStringList m_rawNames;
    QList<double> m_rawValues;
    QBitArray m_rawPresent;
    CGroupData m_group;
    bool m_shouldRun = true;
    qint32 m_replicateGroup = 0;
    WellRunStatus m_runStatus = NoRunStatus;
    double m_scanTimeSeconds = 0.0;
    double m_defectsPerDe = 0.0;
    double m_noise = 0.0;
};

// The user's layout only: expected concentrations, dilution factors, sample
// ID, replicate group, then the group's name and type. The well clipboard
// relies on this exact form. Reading replaces those fields (the group by a
// new Blank group read from the stream) when the whole record was read, and
// leaves the target untouched otherwise.
QDataStream &operator<<(QDataStream &stream, const CWellData &well);
QDataStream &operator>>(QDataStream &stream, CWellData &well);

Q_DECLARE_METATYPE(CWellData)
