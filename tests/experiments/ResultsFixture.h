#pragma once

#include "TestDocuments.h"

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

class AnalyteFilterProxyModel;
class CTest;
class DisplayFormatProxyModel;
class QAbstractItemModel;

namespace TestSupport {
class FakeSecurityPolicy;
class TestEnvironment;
}

// The document the results-tree tests read: one 96-well plate "P", the
// analytes "X" and "Y" (markers 21 and 22), each read on a 4PL of its own,
// noise free:
//   "Std"  standard, A1-B7: 1000 down in 3-fold steps, six levels and a
//          blank (A7, B7) in duplicate
//   "Std2" standard, C5-D11: the same on curves twice as high
//   "Ctl"  control C1, D1 at 50 (one replicate group)
//   "Unk"  unknown E1, F1, G1 at 20 in the well, dilution 10; G1 never ran
//   "Solo" control H1 at 50, replicate group 0
//   "Hot"  unknown G5, H5: G5 above every curve's top, H5 with defects
//          ("Defect Bins" 10001 at 0.02 defects per event)
// Experiment "E" (quantitative): "Std" [Std, Ctl, Unk, Solo, Hot] and
// "Std2" [Std2, Ctl], every analyte 4PL. The undo stack and the audit trail
// start empty; the policy grants everything until told otherwise.
namespace ResultsFixture {

const TestSupport::Logistic CURVE_X{40.0, 1.1, 90.0, 21000.0};
const TestSupport::Logistic CURVE_Y{120.0, 0.9, 160.0, 32000.0};
constexpr double CONTROL = 50.0;
constexpr double UNKNOWN_IN_WELL = 20.0;
constexpr double DILUTION = 10.0;
constexpr double STD2_SCALE = 2.0;

struct Scene
{
    QSharedPointer<CTest> test;
    QSharedPointer<TestSupport::FakeSecurityPolicy> policy;
    int plate = -1;
    int experiment = -1;
    QList<int> analytes;
};

Scene make(const TestSupport::TestEnvironment &environment);

// The curve an analyte (by position) reads its responses on.
const TestSupport::Logistic &curveOf(int analytePosition);

// The chain the analysis area builds: source -> format proxy -> filter
// proxy. The filter proxy owns the format proxy, which owns the source.
AnalyteFilterProxyModel *chain(QSharedPointer<CTest> test, QAbstractItemModel *source);

// Every cell of the model, depth first, one line per cell with the roles a
// view or report reads; icons by kind only.
QStringList dump(const QAbstractItemModel &model);

} // namespace ResultsFixture
