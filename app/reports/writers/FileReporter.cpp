/*
 * Builds the test-level report tables from the shared test kept since construction, each call
 * making a new parentless model for the caller to own. The header table reads the test's file
 * facts, its audit trail and the user configuration's limits. The signatures table walks the audit
 * messages. The analytes table wraps the renaming table, optionally behind an exact-match proxy.
 * The cell helpers copy a value together with its statistic and analyte-id roles, so a copied cell
 * carries the same formatting keys as its source index.
 */
#include "FileReporter.h"

#include "CAuditMessage.h"
#include "CTest.h"
#include "CUserConfigurationFile.h"
#include "CUserRoles.h"
#include "QAuditTrail.h"
#include "RenameAnalytesTableModel.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QUrl>

FileReporter::FileReporter(QSharedPointer<CTest> test) : m_test(std::move(test)) {}

FileReporter::~FileReporter() = default;

QSharedPointer<CTest> FileReporter::test() const
{
    return m_test;
}

QStandardItemModel *FileReporter::makeHeaderModel() const
{
    // For a local file this gives the path. For any other URL it gives the URL text. A test with
    // no URL gives an empty string, which is replaced below.
    QString fileName = m_test->fileName().toString(QUrl::PreferLocalFile);
    if (fileName.isEmpty())
        fileName = QStringLiteral("Untitled Test Results");

    const QSharedPointer<CUserConfigurationFile> settings = m_test->userConfigurationFile();
    // The bias is a percentage applied on both sides of 100, so a bias of 20 makes the range row
    // read "[80% 120%]".
    const int bias = settings->getDefaultLLoQRecoveryBias();

    const QList<QPair<QString, QString>> rows = {
        {QStringLiteral("File Name:"), fileName},
        {QStringLiteral("Source File Name:"), m_test->dataFilePath()},
        {QStringLiteral("Executed By:"), m_test->executedBy()},
        {QStringLiteral("Executed On:"), m_test->executedOn().toString(Qt::TextDate)},
        {QStringLiteral("Instrument:"), m_test->serialNumber()},
        {QStringLiteral("File Last Modified:"),
         m_test->auditTrail()->lastModifiedOn().toString(Qt::TextDate)},
        {QStringLiteral("File Last Modified By:"), m_test->auditTrail()->lastModifiedBy()},
        {QStringLiteral("Instrument SW Version:"), m_test->instrumentVersion()},
        {QStringLiteral("Analysis SW Version:"), m_test->analysisVersion()},
        {QStringLiteral("Printed By SW Version:"), QCoreApplication::applicationVersion()},
        {QStringLiteral("LLoQ Recovery Range"),
         QStringLiteral("[%1% %2%]").arg(100 - bias).arg(100 + bias)},
        {QStringLiteral("LLoQ CV Limit"),
         QStringLiteral("%1%").arg(settings->getDefaultLLoQCVLimit())},
        {QStringLiteral("LoD Coefficient"),
         QString::number(settings->getLodCoefficient(), 'f', 1)},
        {QStringLiteral("MDD Coefficient"),
         QString::number(settings->getMddCoefficient(), 'f', 1)},
    };

    // Labels and values are filled from the same list in the same order, so label i always names
    // value i; a row added to the list appears in both.
    auto *model = new QStandardItemModel(rows.size(), 1);
    QStringList labels;
    for (int row = 0; row < rows.size(); ++row) {
        labels << rows.at(row).first;
        model->setItem(row, 0, new QStandardItem(rows.at(row).second));
    }
    model->setVerticalHeaderLabels(labels);
    return model;
}

QStandardItemModel *FileReporter::makeSignaturesModel() const
{
    auto *model = new QStandardItemModel(0, 2);
    // Only signed messages advance the counter, so messages unsigned, signed, signed give the rows
    // "Signature 1", "Signature 1 Time:", "Signature 2", "Signature 2 Time:".
    int signature = 0;
    const QList<CAuditMessage> messages = m_test->auditTrail()->messages();
    for (const CAuditMessage &message : messages) {
        if (!message.hasSignature())
            continue;
        ++signature;
        const QString name = QStringLiteral("Signature ") + QString::number(signature);
        model->appendRow({new QStandardItem(name), new QStandardItem(message.description())});
        model->appendRow({new QStandardItem(name + QStringLiteral(" Time:")),
                          new QStandardItem(message.time().toString(Qt::TextDate))});
    }
    return model;
}

QAbstractItemModel *FileReporter::makeAnalytesModel(const QString &analyte) const
{
    // Made without a parent so it can be returned on its own or handed to the proxy below.
    auto *table = new RenameAnalytesTableModel(m_test, nullptr);
    if (analyte.isEmpty())
        return table;

    auto *proxy = new QSortFilterProxyModel;
    // Parenting the table to the proxy makes deleting the proxy delete the table, so the caller
    // owns a single object either way.
    table->setParent(proxy);
    proxy->setSourceModel(table);
    // The name is escaped and anchored at both ends, so "A.1" matches only "A.1" and not "AB1" or
    // "A.10".
    proxy->setFilterKeyColumn(1);
    proxy->setFilterRegularExpression(QRegularExpression(
        QStringLiteral("^") + QRegularExpression::escape(analyte) + QStringLiteral("$")));
    return proxy;
}

QStandardItem *FileReporter::createItemForValue(const QVariant &value, const QVariant &statistic,
                                                const QVariant &analyteId) const
{
    auto *item = new QStandardItem;
    item->setData(value, Qt::DisplayRole);
    item->setData(statistic, CUserRoles::StatisticRole);
    item->setData(analyteId, CUserRoles::AnalyteIdRole);
    return item;
}

QStandardItem *FileReporter::createItemForIndex(const QModelIndex &index) const
{
    // Only the display, statistic and analyte-id roles are copied; any other role on the index is
    // not carried into the new item.
    return createItemForValue(index.data(Qt::DisplayRole), index.data(CUserRoles::StatisticRole),
                              index.data(CUserRoles::AnalyteIdRole));
}

int FileReporter::headerIndexForColumn(const QString &column, QAbstractItemModel *model) const
{
    // A null model gives the same -1 as a missing column, so callers test one result. The match is
    // exact and case-sensitive, and the first of duplicate headers wins.
    if (!model)
        return -1;
    for (int i = 0; i < model->columnCount(); ++i) {
        if (model->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString() == column)
            return i;
    }
    return -1;
}
