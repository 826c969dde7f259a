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
    // The import does not stop once started.
    void cancel() override;
};
