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
    // Stops the import, also one that has not started yet: the readers look
    // at the cancelled flag while they read (the .xls reader's helper
    // process is killed), and a cancelled import delivers no test.
    void cancel() override;
};
