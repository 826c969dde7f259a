#pragma once

#include "CWellLocation.h"

#include <QString>

// One outlier mark as commands and views pass it around: which analyte of
// which well, and why.
class OutlierWell
{
public:
    OutlierWell(int analyteId, const CWellLocation &wellLocation, QString outlierReason);

    int analyteId() const;
    CWellLocation wellLocation() const;
    QString outlierReason() const;

private:
    qint32 m_analyteId;
    CWellLocation m_wellLocation;
    QString m_outlierReason;
};
