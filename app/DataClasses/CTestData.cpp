#include "CTestData.h"

namespace {

// Local time pinned to the current offset, so the stamp does not shift when
// the time zone's rules are applied again later.
QDateTime nowWithFixedOffset()
{
    const QDateTime now = QDateTime::currentDateTime();
    return now.toOffsetFromUtc(now.offsetFromUtc());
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
