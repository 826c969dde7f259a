#pragma once

#include "ResultsFactory.h"

// Stand-in for the importer of the generic input workbook until the real
// one lands: it builds no test and says so.
class GenericInputFactory : public ResultsFactory
{
    Q_OBJECT

public:
    explicit GenericInputFactory(QObject *parent = nullptr);
    ~GenericInputFactory() override;

    void extractResults(const QUrl &url) override;

public slots:
    void cancel() override;
};
