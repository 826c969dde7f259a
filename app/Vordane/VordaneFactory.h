#pragma once

#include "ResultsFactory.h"

#include <QString>
#include <QUrl>

class CTest;
class DxdRawDataAnalyzer;

// The importer of the instrument's files: templates (".dxt") and results
// (".dxr"), both compressed test XML, and raw-data files (".dxd"), whose
// wells it turns into responses through the raw-data analyser. One factory
// serves one file; extractResults runs on a pool thread, cancel comes from
// the GUI thread.
class VordaneFactory : public ResultsFactory
{
    Q_OBJECT

public:
    explicit VordaneFactory(QObject *parent = nullptr);

    void extractResults(const QUrl &url) override;
    // A new parentless test that the caller owns, or null.
    CTest *readResultOrTemplateFile(const QUrl &url, bool isTemplate, bool plain);
    QString defaultAnalyteName() const;

public slots:
    void cancel() override;

private:
    void extractRawData(const QUrl &url);
    void addDefaultAnalyte(CTest &test) const;

    DxdRawDataAnalyzer *m_analyzer;
};
