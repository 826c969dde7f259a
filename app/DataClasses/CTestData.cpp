#include "CTestData.h"

#include <limits>

namespace {

// Local time pinned to the current offset, so the stamp does not shift when
// the time zone's rules are applied again later. Every well's group is an
// item too, so a plate makes hundreds of stamps in the same millisecond:
// they share one value instead of asking the time zone for each.
QDateTime nowWithFixedOffset()
{
    thread_local qint64 s_lastMSecs = std::numeric_limits<qint64>::min();
    thread_local QDateTime s_last;
    const qint64 msecs = QDateTime::currentMSecsSinceEpoch();
    if (msecs != s_lastMSecs) {
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(msecs);
        s_last = now.toOffsetFromUtc(now.offsetFromUtc());
        s_lastMSecs = msecs;
    }
    return s_last;
}

} // namespace

CTestData::CTestData()
    : m_createdBy(QStringLiteral("USERNAME"))
    , m_createdOn(nowWithFixedOffset())
{
}

CTestData::CTestData(const CTestData &other) = default;

CTestData &CTestData::operator=(const CTestData &other) = default;

CTestData::~CTestData() = default;

CTestData *CTestData::clone() const
{
    return new CTestData(*this);
}

QString CTestData::name() const
{
    return m_name;
}

void CTestData::setName(const QString &name)
{
    m_name = name;
}

QString CTestData::description() const
{
    return m_description;
}

void CTestData::setDescription(const QString &description)
{
    m_description = description;
}

QString CTestData::createdBy() const
{
    return m_createdBy;
}

void CTestData::setCreatedBy(const QString &createdBy)
{
    m_createdBy = createdBy;
}

QDateTime CTestData::createdOn() const
{
    return m_createdOn;
}

void CTestData::setCreatedOn(const QDateTime &createdOn)
{
    m_createdOn = createdOn;
}
