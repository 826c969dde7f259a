/*
 * Typed layer over CTestDataManager. Lookups cast stored items to CAnalyteData, and created items
 * are default analytes. Setters look the analyte up by id, change it, then emit the signals views
 * listen to. Because at gives null for items that are no analyte, the list builders skip such
 * items.
 */
#include "CAnalytes.h"

#include "CCurveFit.h"

CAnalytes::CAnalytes(QObject *parent)
    : CTestDataManager(parent)
{
}

CAnalytes::~CAnalytes() = default;

CAnalyteData *CAnalytes::at(int index) const
{
    // dynamic_cast gives null when the stored item is not a CAnalyteData.
    return dynamic_cast<CAnalyteData *>(CTestDataManager::at(index));
}

CAnalyteData *CAnalytes::find(int id) const
{
    // An unknown id yields an index that at treats as outside the list, so find returns null.
    return at(indexOf(id));
}

QString CAnalytes::defaultName() const
{
    return QStringLiteral("Analyte 1");
}

CTestData *CAnalytes::createData()
{
    return new CAnalyteData;
}

void CAnalytes::setMarkerNumber(int analyteId, int markerNumber)
{
    CAnalyteData *analyte = find(analyteId);
    if (!analyte)
        return;
    analyte->setMarkerNumber(markerNumber);
    // Emitted after the value is stored, so listeners read the new marker number.
    emit dataChanged(analyteId);
}

void CAnalytes::setUnits(int analyteId, const QString &units)
{
    CAnalyteData *analyte = find(analyteId);
    if (!analyte)
        return;
    analyte->setUnits(units);
    // The specific signal goes out before the general one.
    emit unitsChanged(analyteId, units);
    emit dataChanged(analyteId);
}

void CAnalytes::setPrecision(int analyteId, int precision)
{
    CAnalyteData *analyte = find(analyteId);
    // A negative precision is rejected before storing, so neither signal fires.
    if (!analyte || precision < 0)
        return;
    analyte->setPrecision(precision);
    emit precisionChanged(analyteId, precision);
    emit dataChanged(analyteId);
}

void CAnalytes::setOriginalName(int analyteId, const QString &originalName)
{
    // No signal is emitted, so views are not told of this change.
    if (CAnalyteData *analyte = find(analyteId))
        analyte->setOriginalName(originalName);
}

QList<int> CAnalytes::markerNumbers() const
{
    QList<int> numbers;
    // Null items are skipped, so the list can be shorter than size().
    for (int i = 0; i < size(); ++i) {
        if (const CAnalyteData *analyte = at(i))
            numbers.append(analyte->markerNumber());
    }
    return numbers;
}

CCurveFitMap CAnalytes::newCurveFitMap() const
{
    // constFirst needs optionsAsList to be non-empty.
    const CCurveFit::FitOption first = CCurveFit::optionsAsList().constFirst();
    CCurveFitMap map;
    for (int id : ids())
        map.setCurveFit(id, first);
    return map;
}

QList<CAnalyteData> CAnalytes::values() const
{
    QList<CAnalyteData> result;
    for (int i = 0; i < size(); ++i) {
        // Each analyte is copied by value, so edits to the result do not reach the manager.
        if (const CAnalyteData *analyte = at(i))
            result.append(*analyte);
    }
    return result;
}
