#pragma once

#include "ResultsFactory.h"

// Opens the generic input template (".xlsx") as a new test with data source
// "Generic".
class GenericInputFactory : public ResultsFactory
{
    Q_OBJECT

public:
    explicit GenericInputFactory(QObject *parent = nullptr);
    ~GenericInputFactory() override;

    void extractResults(const QUrl &url) override;

public slots:
    // Stops the import, also one that has not started yet; a cancelled
    // import delivers no test.
    void cancel() override;
};
