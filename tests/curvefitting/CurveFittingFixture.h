#pragma once

#include "CInstrumentConfigurationFile.h"
#include "CUserConfigurationFile.h"
#include "CurveFittingApi.h"
#include "SettingsSandbox.h"
#include "testsupport.h"

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QTemporaryDir>

#include <cmath>

// What the curve-fitting tests share: sandboxed settings, a signed copy of
// the test configuration and adapters built on it.
class CurveFittingFixture
{
public:
    CurveFittingFixture()
        : m_userSettings(QSharedPointer<CUserConfigurationFile>::create())
    {
        m_configPath = TestSupport::signedConfigCopy(QStringLiteral(TEST_DATA_DIR "/curvefitting/alg_config.json"),
                                                     m_dir, QString(), &m_error);
    }

    bool isValid() const { return m_sandbox.isValid() && m_dir.isValid() && !m_configPath.isEmpty(); }
    QString error() const { return m_error; }
    QString configPath() const { return m_configPath; }
    QSharedPointer<CUserConfigurationFile> userSettings() const { return m_userSettings; }

    QSharedPointer<CurveFittingApi> makeAdapter(const QString &configPath) const
    {
        auto instrument = QSharedPointer<CInstrumentConfigurationFile>::create();
        instrument->setAlgorithmConfigFileLocation(configPath);
        return QSharedPointer<CurveFittingApi>::create(instrument, m_userSettings);
    }
    QSharedPointer<CurveFittingApi> makeAdapter() const { return makeAdapter(m_configPath); }

private:
    TestSupport::SettingsSandbox m_sandbox;
    QTemporaryDir m_dir;
    QString m_configPath;
    QString m_error;
    QSharedPointer<CUserConfigurationFile> m_userSettings;
};

// A logistic curve in the library's form, y = A + (D - A) / (1 + (C / x)^B)^E.
struct Logistic
{
    double a; // bottom
    double b; // Hill slope
    double c; // mid-point
    double d; // top
    double e = 1.0;

    double operator()(double x) const { return a + (d - a) / std::pow(1 + std::pow(c / x, b), e); }
};

// Noise-free standards from the highest concentration down: `levels`
// concentrations in `dilution`-fold steps from `top`, `replicates` wells each,
// then as many blanks when `blank` is set: their responses are the curve's at
// 0.001 (where the fitter places a zero concentration) raised by
// `blankSpread` a well, which gives the blank a standard deviation.
struct Standards
{
    QList<double> responses;
    QList<double> concentrations;
    QList<unsigned char> counts;
    QList<CWellLocation> locations;

    static Standards series(const Logistic &curve, double top, double dilution, int levels, int replicates,
                            bool blank = true, double blankSpread = 0.04)
    {
        Standards s;
        double x = top;
        for (int level = 0; level < levels + (blank ? 1 : 0); ++level) {
            const bool isBlank = level == levels;
            for (int r = 0; r < replicates; ++r) {
                s.responses << (isBlank ? curve(0.001) * (1 + blankSpread * r) : curve(x));
                s.concentrations << (isBlank ? 0.0 : x);
                s.locations << CWellLocation(r, level);
            }
            s.counts << static_cast<unsigned char>(replicates);
            x /= dilution;
        }
        return s;
    }
};
