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
    // Stops a running .xls read (its helper process is killed; the import
    // then counts as cancelled); the other reads run to their end.
    void cancel() override;

private:
    // Set by cancel() while an extraction runs; cleared when one starts.
    std::atomic<bool> m_stopRead{false};
};
