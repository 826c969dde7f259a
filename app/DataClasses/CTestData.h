#pragma once

#include <QDateTime>
#include <QString>

// Base of every item a manager holds (plates, experiments, analytes, groups):
// a name, a description and who created it when. Items are owned by their
// manager; undo snapshots copy them through clone().
class CTestData
{
public:
    CTestData();
    CTestData(const CTestData &other);
    CTestData &operator=(const CTestData &other);
    virtual ~CTestData();

    // A new item of the same dynamic type; the caller owns it.
    virtual CTestData *clone() const;

    QString name() const;
    void setName(const QString &name);
    QString description() const;
    void setDescription(const QString &description);
    QString createdBy() const;
    void setCreatedBy(const QString &createdBy);
    QDateTime createdOn() const;
    void setCreatedOn(const QDateTime &createdOn);

private:
    QString m_name;
    QString m_description;
    QString m_createdBy;
    QDateTime m_createdOn;
};
