#pragma once

#include "ResultsFactory.h"

// Opens a Luminex export as a new test: xPONENT CSV files (".csv"). The
// spreadsheet kinds it will also open are refused for now with a message.
class LuminexFactory : public ResultsFactory
{
    Q_OBJECT

public:
    // Local files above this are refused unread: the whole file is held in
    // memory, and no export comes near it.
    static constexpr qint64 MAX_FILE_SIZE = 256 * 1024 * 1024;

    explicit LuminexFactory(QObject *parent = nullptr);
    ~LuminexFactory() override;

    void extractResults(const QUrl &url) override;

public slots:
    // The import does not stop once started.
    void cancel() override;
};
