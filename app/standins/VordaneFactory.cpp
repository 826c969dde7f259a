/*
 * Importer that never yields a result: each extraction clears the previous result and records an
 * error, and cancel does nothing.
 */
#include "VordaneFactory.h"

#include "CTest.h"

VordaneFactory::VordaneFactory(QObject *parent)
    : ResultsFactory(parent)
{
}

VordaneFactory::~VordaneFactory() = default;

void VordaneFactory::extractResults(const QUrl &)
{
    m_result.reset();
    m_lastError = tr("This file type cannot be opened yet.");
}

void VordaneFactory::cancel() {}
