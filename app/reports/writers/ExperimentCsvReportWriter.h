#pragma once

#include "CExperimentData.h"
#include "CGroupData.h"
#include "CTestCsvReportWriter.h"

class ExperimentReporter;

namespace QtCSV {
class StringData;
}

// The delimited-text report of one experiment: its information, analytes and
// curves, then its results as the single- or the multi-analyte view shows
// them, and the signatures when the policy keeps an audit trail.
class ExperimentCsvReportWriter : public CTestCsvReportWriter
{
public:
    ExperimentCsvReportWriter(int experimentId, QSharedPointer<CTest> test, bool singleAnalyte,
                              const QChar &separator);
    ~ExperimentCsvReportWriter() override;

    bool writeFile(QFile &file) override;

    // The reported experiment in the test's manager; null when it is gone.
    CExperimentData *experiment() const;

private:
    void appendHeader(QtCSV::StringData &data) const;
    void appendCurveInfo(QtCSV::StringData &data) const;
    void appendSingleAnalyteResults(QtCSV::StringData &data, CExperimentData::ExperimentType type) const;
    void appendSingleAnalyteSection(QtCSV::StringData &data, CGroupData::GroupType groupType) const;
    void appendSummaryTable(QtCSV::StringData &data) const;
    void appendMultiAnalyteResults(QtCSV::StringData &data, CExperimentData::ExperimentType type) const;
    void appendPotencyMultiSection(QtCSV::StringData &data, const QString &statistic) const;
    void appendQuantitativeMultiSection(QtCSV::StringData &data, CGroupData::GroupType groupType,
                                        const QString &title) const;
    void appendSignatures(QtCSV::StringData &data) const;
    // The standard of the experiment's first curve; empty without curves.
    QString controlCurveName() const;

    int m_experimentId;
    QSharedPointer<ExperimentReporter> m_reporter;
    CExperimentData::ExperimentType m_experimentType = CExperimentData::Quantitative;
};
