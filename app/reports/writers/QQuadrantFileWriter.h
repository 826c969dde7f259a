#pragma once

#include "CWellLocation.h"

#include <QLocale>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

class CPlateData;
class CTest;
class QUrl;
class SecurityPolicy;

// Writes a test's well responses (analyte id 1) as plain-text grids of 8 rows
// by 12 values, one file per plate and quadrant, saved through the security
// policy: a 384-well plate gives four files, a 96-well plate one (tagged Q1).
// Every file lands inside the output folder: the plate's name cannot steer a
// file elsewhere.
class QQuadrantFileWriter : public QObject
{
    Q_OBJECT

public:
    // Passed through to the grid builder; both values give the same files.
    enum Output { Primary = 0, Secondary = 1 };
    Q_ENUM(Output)

    QQuadrantFileWriter(QSharedPointer<CTest> test, QSharedPointer<SecurityPolicy> policy, QString extension,
                        QString separator, const QLocale &locale, QObject *parent = nullptr);
    ~QQuadrantFileWriter() override;

    // The 8 rows of 12 texts of a plate's quadrant (fewer when the quadrant
    // holds fewer wells: nothing past the location list is read).
    QList<QStringList> valuesForQuad(const CPlateData &plate, const CWellLocation::LocationType &type,
                                     Output output) const;

public slots:
    // Every quadrant of every plate, each file written once. False when any
    // file failed; every plate is tried regardless.
    bool writeAll(const QUrl &outputDir, const QString &filePrefix);
    // The files of one quadrant for every plate. False when any failed (each
    // failure is logged as a warning naming the file); the others are still
    // written.
    bool writeQuad(const QUrl &outputDir, const QString &filePrefix, const CWellLocation::LocationType &type,
                   QQuadrantFileWriter::Output output);

private:
    // Where a plate's file of a quadrant goes; an empty URL when the cleaned
    // name would lie outside the folder.
    QUrl fileUrl(const QUrl &outputDir, const QString &filePrefix, const QString &plateName,
                 const CWellLocation::LocationType &type) const;

    QLocale m_locale;
    QString m_extension;
    QString m_separator;
    QSharedPointer<CTest> m_test;
    QSharedPointer<SecurityPolicy> m_policy;
};
