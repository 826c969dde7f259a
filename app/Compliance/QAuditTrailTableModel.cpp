/*
 * Presents a test's audit trail as a table without caching anything: every call reads the records
 * afresh from the trail. setTest() connects the trail's change signal to reset(), so views follow
 * each added or removed record by rebuilding as a whole. The columns map one to one onto the
 * record fields. A signed record shows the text SIGNED and an icon in the Signature column.
 */
#include "QAuditTrailTableModel.h"

#include "CAuditMessage.h"
#include "CTest.h"
#include "QAuditTrail.h"

QAuditTrailTableModel::QAuditTrailTableModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_signatureIcon(QStringLiteral(":/resources/icons8-Approval-48.png"))
{
}

QAuditTrailTableModel::~QAuditTrailTableModel() = default;

int QAuditTrailTableModel::rowCount(const QModelIndex &parent) const
{
    // A table: items have no children.
    if (parent.isValid() || !m_test)
        return 0;
    // The record list is copied on each call. Its size is narrowed to the int that Qt's API
    // expects.
    return int(m_test->auditTrail()->messages().size());
}

int QAuditTrailTableModel::columnCount(const QModelIndex &parent) const
{
    // Only the root has columns, always eight of them.
    return parent.isValid() ? 0 : int(ColumnCount);
}

QVariant QAuditTrailTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_test)
        return QVariant();
    // The list is held by value because messages() returns a copy, and the reference taken below
    // must stay valid after that copy.
    const QList<CAuditMessage> messages = m_test->auditTrail()->messages();
    // Rows outside the current trail yield an empty value rather than an out-of-range read.
    if (index.row() < 0 || index.row() >= messages.size())
        return QVariant();
    const CAuditMessage &message = messages.at(index.row());

    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case SignatureColumn:
            // Signed records also get the icon through DecorationRole.
            return message.hasSignature() ? QStringLiteral("SIGNED") : QString();
        case TimeColumn:
            // The time is returned as a date-time value, not as text, so whatever draws it chooses
            // the format and the zone.
            return message.time();
        case UserColumn:
            return message.userId();
        case ComputerColumn:
            return message.hostName();
        case DescriptionColumn:
            return message.description();
        case EntityColumn:
            return message.entity();
        case BeforeColumn:
            return message.before();
        case AfterColumn:
            return message.after();
        default:
            return QVariant();
        }
    case Qt::TextAlignmentRole:
        // Every cell is aligned to the top left, so multi-line Before and After values start level
        // with the other columns.
        return int(Qt::AlignLeft | Qt::AlignTop);
    case Qt::DecorationRole:
        if (index.column() == SignatureColumn && message.hasSignature())
            return m_signatureIcon;
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant QAuditTrailTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    // The order here must match the Column enum, and the array is sized by ColumnCount.
    static const char *const headers[ColumnCount] = {"Signature", "Time",   "User",   "Computer",
                                                     "Description", "Entity", "Before", "After"};
    if (section < 0 || section >= ColumnCount)
        return QVariant();
    return QString::fromLatin1(headers[section]);
}

void QAuditTrailTableModel::setTest(QSharedPointer<CTest> test)
{
    // The reset brackets both the disconnection and the swap, so no view ever sees the new test's
    // rows under the old row count.
    beginResetModel();
    // On the first call the connection is empty and disconnect() does nothing.
    disconnect(m_trailConnection);
    m_test = std::move(test);
    // A null test makes no connection, and rowCount() then returns 0.
    if (m_test)
        m_trailConnection = connect(m_test->auditTrail(), &QAuditTrail::auditTrailChanged, this,
                                    &QAuditTrailTableModel::reset);
    endResetModel();
}

void QAuditTrailTableModel::reset()
{
    // An empty reset makes views query the rows again, so even a single appended record rebuilds
    // the whole view.
    beginResetModel();
    endResetModel();
}
