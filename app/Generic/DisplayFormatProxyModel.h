#pragma once

#include <QIdentityProxyModel>
#include <QSharedPointer>

class CTest;

// Shows statistic cells the way the test's display rules say and tells
// editors how they may be edited (edit precision, limits, units, the rule
// itself). Edit values pass through raw. Cells without a statistic are not
// touched.
class DisplayFormatProxyModel : public QIdentityProxyModel
{
public:
    DisplayFormatProxyModel(QSharedPointer<CTest> test, QObject *parent = nullptr);
    ~DisplayFormatProxyModel() override;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    void onDisplayRulesChanged();

    QSharedPointer<CTest> m_test;
};
