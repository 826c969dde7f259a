#pragma once

#include "ResultsFactory.h"

// Stand-in for the importer of the instrument's template, results and raw-data files until the real
// one lands: it builds no test and says so.
class VordaneFactory : public ResultsFactory
{
    Q_OBJECT

public:
    explicit VordaneFactory(QObject *parent = nullptr);
    ~VordaneFactory() override;

    void extractResults(const QUrl &url) override;

public slots:
    void cancel() override;
};
