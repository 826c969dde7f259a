#pragma once

#include <QSharedPointer>
#include <QStringList>

class CTest;
class QDir;

// The test's Excel workbooks, as the pages write them: per experiment the
// single- and multi-analyte workbook (results or relative potency) and,
// for quantitative ones, the plate-formatted workbook; the raw-data
// workbooks of both views. Each chart picture of a workbook is also saved
// beside it as PNG, for a person to look at.
void excelWorkbooks(const QSharedPointer<CTest> &test, const QDir &out, QStringList *written);
