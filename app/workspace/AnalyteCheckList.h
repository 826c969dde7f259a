#pragma once

#include <QList>
#include <QSharedPointer>
#include <QString>

class CTest;
class QListWidget;

// What the analyte selection widget and dialog share: filling their list
// from a test and reading the checked rows back.
namespace AnalyteCheckList {

void populate(QListWidget *list, const CTest *test);
void setAll(QListWidget *list, bool checked);
QList<QString> checkedNames(const QListWidget *list);
QList<int> checkedIds(const QListWidget *list, const CTest *test);

} // namespace AnalyteCheckList
