#pragma once

#include <QChar>
#include <QMetaType>
#include <QRegularExpression>
#include <QString>

// The address of one well on a plate, always held in whole-plate coordinates.
// Quadrant addressing of a 384-well plate (four interleaved 8 x 12 grids)
// exists only at construction and in the accessors that take a LocationType.
class CWellLocation
{
public:
    enum LocationType : qint32 {
        WholePlate = 0,
        Quad1 = 1, // even row, even column
        Quad2 = 2, // even row, odd column
        Quad3 = 3, // odd row, even column
        Quad4 = 4  // odd row, odd column
    };

    // One capital A to P and one or two digits: what a stored well id may look like.
    static const QRegularExpression LOCATION_REGEX;

    explicit CWellLocation(int row = 0, int column = 0, LocationType type = WholePlate);
    // Parses the whole-plate text ("B7") without validating it; see fromWellId.
    explicit CWellLocation(const QString &wellId);
    CWellLocation(const CWellLocation &other) = default;
    CWellLocation &operator=(const CWellLocation &other) = default;
    virtual ~CWellLocation();

    // Reads the row from the first character and the column from the rest.
    // Nothing is validated: callers that must reject bad text test it with
    // isValidLocation first. An empty text gives (-1, -1).
    void fromWellId(const QString &wellId);

    int row(LocationType type = WholePlate) const;
    int col(LocationType type = WholePlate) const;

    static int getAbsoluteRow(int row, LocationType type);
    static int getAbsoluteColumn(int column, LocationType type);
    static int getQuadRow(int row, LocationType type);
    static int getQuadColumn(int column, LocationType type);

    QChar rowAlpha(LocationType type = WholePlate) const;
    QChar getAlphabetValue(int n) const;
    QString toString(LocationType type = WholePlate) const;

    bool isValid() const;
    static bool isValidLocation(const QString &text);

    bool operator==(const CWellLocation &other) const;
    bool operator!=(const CWellLocation &other) const;
    bool operator<(const CWellLocation &other) const;
    bool operator>(const CWellLocation &other) const;

private:
    qint32 m_row = 0;
    qint32 m_column = 0;
};

// Hash of the whole-plate text, so equal locations hash alike in a QSet.
size_t qHash(const CWellLocation &location, size_t seed = 0);

Q_DECLARE_METATYPE(CWellLocation)
Q_DECLARE_METATYPE(CWellLocation::LocationType)
