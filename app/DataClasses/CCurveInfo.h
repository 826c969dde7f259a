#pragma once

#include "CCurveFit.h"

#include <QHashFunctions>
#include <QMetaType>
#include <QString>

// The key of one fitted standard curve: the standard group it is fitted to,
// the model and the analyte. Fitted curves are cached and looked up by it.
class CCurveInfo
{
public:
    // An empty group name, 4PL and no analyte (-1): what a QVariant holds by default.
    CCurveInfo();
    CCurveInfo(const QString &groupName, CCurveFit::FitOption fit, int analyteId);

    QString groupName() const;
    void setGroupName(const QString &groupName);
    CCurveFit::FitOption fit() const;
    void setFit(const CCurveFit::FitOption &fit);
    int analyteId() const;
    void setAnalyteId(const int &analyteId);

    bool operator==(const CCurveInfo &other) const;
    bool operator!=(const CCurveInfo &other) const;
    // Group name by character code (capitals first), then fit number, then analyte id.
    bool operator<(const CCurveInfo &other) const;

private:
    QString m_groupName;
    CCurveFit::FitOption m_fit;
    int m_analyteId;
};

inline size_t qHash(const CCurveInfo &info, size_t seed = 0)
{
    return qHashMulti(seed, info.groupName(), info.analyteId(), info.fit());
}

Q_DECLARE_METATYPE(CCurveInfo)
