#pragma once

#include "CAnalytes.h"
#include "CExperimentData.h"
#include "CExperiments.h"
#include "CInstrumentConfigurationFile.h"
#include "CNoSecurityPolicy.h"
#include "CPlates.h"
#include "CReplicateData.h"
#include "CTest.h"
#include "CTestDataManagerInternals.h"
#include "CUserConfigurationFile.h"
#include "SettingsSandbox.h"
#include "testsupport.h"

#include <QSharedPointer>
#include <QStringList>
#include <QTemporaryDir>

#include <cmath>

// What the test-document tests share: sandboxed settings, a signed copy of
// the algorithm configuration, and tests built on them.
class TestDocumentFixture
{
public:
    TestDocumentFixture()
    {
        m_configPath = TestSupport::signedConfigCopy(QStringLiteral(TEST_DATA_DIR "/curvefitting/alg_config.json"),
                                                     m_dir, QString(), &m_error);
        m_instrumentSettings = QSharedPointer<CInstrumentConfigurationFile>::create(nullptr);
        m_instrumentSettings->setAlgorithmConfigFileLocation(m_configPath);
        m_userSettings = QSharedPointer<CUserConfigurationFile>::create();
        m_policy = QSharedPointer<SecurityPolicy>(new CNoSecurityPolicy(nullptr));
    }

    bool isValid() const { return m_sandbox.isValid() && m_dir.isValid() && !m_configPath.isEmpty(); }
    QString error() const { return m_error; }
    QString configPath() const { return m_configPath; }
    TestSupport::SettingsSandbox &sandbox() { return m_sandbox; }
    QSharedPointer<CInstrumentConfigurationFile> instrumentSettings() const { return m_instrumentSettings; }
    QSharedPointer<CUserConfigurationFile> userSettings() const { return m_userSettings; }
    QSharedPointer<SecurityPolicy> policy() const { return m_policy; }

    // A results test on the fixture's services; user settings of its own
    // when asked, so that flag rules and analysis parameters stay apart.
    QSharedPointer<CTest> makeTest(QSharedPointer<CUserConfigurationFile> userSettings = {}) const
    {
        return QSharedPointer<CTest>::create(m_policy, m_instrumentSettings,
                                             userSettings ? userSettings : m_userSettings, false);
    }

private:
    TestSupport::SettingsSandbox m_sandbox;
    QTemporaryDir m_dir;
    QString m_configPath;
    QString m_error;
    QSharedPointer<CInstrumentConfigurationFile> m_instrumentSettings;
    QSharedPointer<CUserConfigurationFile> m_userSettings;
    QSharedPointer<SecurityPolicy> m_policy;
};

namespace TestDocument {

// A four-parameter logistic, rising with the concentration.
inline double logistic(double x)
{
    const double bottom = 40, slope = 1.1, middle = 150, top = 25000;
    return bottom + (top - bottom) / (1 + std::pow(middle / x, slope));
}

// Groups rows row and row + 1, columns 1 to 8, as a standard in duplicate
// (1000 down in 3-fold steps, the lowest level a blank) and gives every
// analyte the logistic's responses, times scale. The blank's two wells
// differ by 4 %, which gives it a standard deviation.
inline QString addStandard(CTest &test, int plate, int row, const QString &name, double scale = 1.0)
{
    CPlates *plates = test.plateList();
    QList<CWellLocation> members;
    for (int column = 0; column < 8; ++column)
        members << CWellLocation(row, column) << CWellLocation(row + 1, column);
    const QString group = plates->groupWells(
        plate, members, CGroupData::StandardCurve,
        CReplicateData(2, CReplicateData::Vertical, 1000, CReplicateData::Descending, 3, true), name);
    const QList<int> analytes = test.analyteList()->ids();
    for (const CWellLocation &well : std::as_const(members)) {
        for (int analyte : analytes) {
            const double expected = plates->plate(plate)->wellAt(well).expectedConcentration(analyte);
            const double response =
                expected > 0 ? logistic(expected) : logistic(0.001) * (1 + 0.04 * (well.row() - row));
            plates->setResponse(plate, well, response * scale, analyte);
        }
    }
    return group;
}

// A manager's next id, read through a snapshot.
inline int nextId(const CTestDataManager &manager)
{
    CTestDataManagerInternals::State state = CTestDataManagerInternals::snapshot(manager);
    qDeleteAll(state.items);
    return state.nextId;
}

inline QString fitText(const CCurveFitMap &fit)
{
    QStringList entries;
    for (int analyte : fit.analyteIds())
        entries << QString::number(analyte) + QLatin1Char(':') + QString::number(fit.curveFit(analyte));
    return QLatin1Char('{') + entries.join(QLatin1Char(',')) + QLatin1Char('}');
}

// One experiment's curves: standard, fit map, colour and sample groups
// with their colours, e.g. "Std A{1:0}#ff0000[A#00ff00]".
inline QString curvesText(const CExperimentData &experiment)
{
    QStringList curves;
    const QList<CExperimentCurveItem> items = experiment.orderedStandards();
    for (const CExperimentCurveItem &curve : items) {
        QStringList groups;
        const QList<QString> names = curve.sampleGroups();
        const QList<QColor> colors = curve.sampleGroupColors();
        for (qsizetype i = 0; i < names.size(); ++i)
            groups << names.at(i) + colors.value(i).name();
        curves << curve.standardName() + fitText(curve.fit()) + curve.color().name() + QLatin1Char('[')
                + groups.join(QLatin1Char(' ')) + QLatin1Char(']');
    }
    return curves.join(QStringLiteral(" | "));
}

// Everything observable of an experiments manager: next id, ids, names,
// types and curves.
inline QString managerText(const CExperiments &experiments)
{
    QStringList lines{QStringLiteral("next ") + QString::number(nextId(experiments))};
    for (int i = 0; i < experiments.size(); ++i) {
        const CExperimentData *experiment = experiments.at(i);
        lines << QString::number(experiments.idAt(i)) + QLatin1Char(' ') + experiment->name() + QLatin1Char(' ')
                + QString::number(experiment->type()) + QLatin1Char(' ') + curvesText(*experiment);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace TestDocument
