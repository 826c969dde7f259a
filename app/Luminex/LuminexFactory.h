#pragma once

#include "ResultsFactory.h"

// Opens a Luminex export as a new test with data source "Luminex": xPONENT
// CSV files (".csv") and Bio-Plex multi-analyte workbooks (".xls", ".xlsx").
class LuminexFactory : public ResultsFactory
{
    Q_OBJECT

public:
    explicit LuminexFactory(QObject *parent = nullptr);
    ~LuminexFactory() override;

    void extractResults(const QUrl &url) override;

public slots:
    // The import does not stop once started.
    void cancel() override;
};
