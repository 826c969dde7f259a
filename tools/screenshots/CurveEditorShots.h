#pragma once

#include <QSharedPointer>

class QDir;
#include <QStringList>
class SecurityPolicy;

namespace TestSupport {
class TestEnvironment;
}

// The "Curve Editor" panel of an experiment page on a measured plate of
// curves: its start area (an experiment without curves), the curve tree with
// the multi- and the single-analyte table, the fit editor and the colour
// editor open, and the optimise dialog it shows.
void curveEditorShots(const TestSupport::TestEnvironment &environment, const QSharedPointer<SecurityPolicy> &policy,
                      const QDir &out, QStringList *written);
