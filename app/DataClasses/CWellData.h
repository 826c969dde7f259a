#pragma once

#include "CGroupData.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>

class QDataStream;

// Everything known about one well: the user's layout, what a run produced
// and what the analysis decided. Per-analyte values are keyed by analyte id;
// an analyte exists for the well when one of its maps holds the id.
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

    double expectedConcentration(int analyteId) const;
    void setExpectedConcentration(const double &concentration, int analyteId);
    // Absent (NaN, MeasuredValue) when the input held no number for it.
    double response(int analyteId) const;
    void setResponse(const double &response, int analyteId);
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
    CGroupData group() const;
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

    bool operator==(const CWellData &other) const;
    bool operator!=(const CWellData &other) const;

private:
    QString m_sampleId;
    QMap<int, double> m_expectedConcentrations;
    QMap<int, double> m_responses;
    QMap<int, double> m_dilutionFactors;
    QMap<int, QMap<QString, double>> m_rawSignalValues;
    QMap<int, bool> m_outliers;
    QMap<int, QString> m_outlierReasons;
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
