/*
 * Each extractResults call drops any earlier result and sets an error text saying the file type
 * cannot be opened yet; cancel does nothing.
 */
#include "GenericInputFactory.h"

#include "CTest.h"

GenericInputFactory::GenericInputFactory(QObject *parent)
    : ResultsFactory(parent)
{
}

GenericInputFactory::~GenericInputFactory() = default;

void GenericInputFactory::extractResults(const QUrl &)
{
    m_result.reset();
    m_lastError = tr("This file type cannot be opened yet.");
}

void GenericInputFactory::cancel() {}
