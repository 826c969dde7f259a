#pragma once

#include <QSharedPointer>
#include <QString>
#include <QVariant>

class CTest;
class QAbstractItemModel;
class QModelIndex;
class QStandardItem;
class QStandardItemModel;

// Makes the report tables that describe a whole test: its information rows,
// its electronic signatures and its analytes. Every table is built anew from
// the test on each call and belongs to the caller. Base of the experiment
// reporter; holds nothing but the shared test, so it can be held by value.
class FileReporter
{
public:
    explicit FileReporter(QSharedPointer<CTest> test);
    virtual ~FileReporter();

    // One column, fourteen rows keyed by their vertical header labels.
    virtual QStandardItemModel *makeHeaderModel() const;
    // Two rows per signed audit record: its description, then its time.
    virtual QStandardItemModel *makeSignaturesModel() const;
    // The analytes table; for a non-empty name a proxy (owning the table)
    // that keeps exactly the analyte of that current name.
    virtual QAbstractItemModel *makeAnalytesModel(const QString &analyte) const;

    // A number cell that a writer formats by the display rule of the
    // statistic and analyte.
    QStandardItem *createItemForValue(const QVariant &value, const QVariant &statistic,
                                      const QVariant &analyteId) const;
    // The cell's display value with its statistic and analyte id.
    QStandardItem *createItemForIndex(const QModelIndex &index) const;
    // The first column whose header text equals column exactly; -1 when none.
    int headerIndexForColumn(const QString &column, QAbstractItemModel *model) const;

    QSharedPointer<CTest> test() const;

protected:
    QSharedPointer<CTest> m_test;
};
