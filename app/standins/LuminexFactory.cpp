/*
 * Each extractResults call drops any earlier result and reports that the file cannot be opened
 * yet; cancel does nothing.
 */
#include "LuminexFactory.h"

#include "CTest.h"

LuminexFactory::LuminexFactory(QObject *parent)
    : ResultsFactory(parent)
{
}

LuminexFactory::~LuminexFactory() = default;

void LuminexFactory::extractResults(const QUrl &)
{
    m_result.reset();
    m_lastError = tr("This file type cannot be opened yet.");
}

void LuminexFactory::cancel() {}
