#pragma once

#include "ResultsFactory.h"

// Stand-in for the importer of xPONENT CSV exports and Bio-Plex workbooks until the real
// one lands: it builds no test and says so.
class LuminexFactory : public ResultsFactory
{
    Q_OBJECT

public:
    explicit LuminexFactory(QObject *parent = nullptr);
    ~LuminexFactory() override;

    void extractResults(const QUrl &url) override;

public slots:
    void cancel() override;
};
