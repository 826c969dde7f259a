#pragma once

#include "CAnalyteData.h"
#include "CCurveFitMap.h"
#include "CTestDataManager.h"

#include <QList>
#include <QString>

// The test's manager of analytes. Edits address analytes by id; an id the
// manager does not hold changes nothing and emits nothing.
class CAnalytes : public CTestDataManager
{
    Q_OBJECT

public:
    explicit CAnalytes(QObject *parent = nullptr);
    ~CAnalytes() override;

    // Null outside the list, or for an item that is no analyte.
    CAnalyteData *at(int index) const override;
    CAnalyteData *find(int id) const override;
    QString defaultName() const override;
    CTestData *createData() override;

    void setMarkerNumber(int analyteId, int markerNumber);
    // Emits unitsChanged and dataChanged even when the units stay the same.
    void setUnits(int analyteId, const QString &units);
    // A negative precision is ignored.
    void setPrecision(int analyteId, int precision);
    // Emits nothing.
    void setOriginalName(int analyteId, const QString &originalName);

    QList<int> markerNumbers() const;
    // Every analyte id of the manager mapped to the first offered fit, 4PL.
    CCurveFitMap newCurveFitMap() const;
    QList<CAnalyteData> values() const;

signals:
    void unitsChanged(int analyteId, const QString &newUnits);
    void precisionChanged(int analyteId, int newPrecision);
};
