/*
 * Maps wells between a whole-plate grid and four interleaved quadrant grids, each quadrant taking
 * one corner of every 2 x 2 block. It also parses and prints well IDs such as "B12". Positions are
 * stored as whole-plate row and column, converted on construction and halved again when read for a
 * quadrant; -1 marks an unknown part.
 */
#include "CWellLocation.h"

#include <QHash>

#include <limits>

const QRegularExpression CWellLocation::LOCATION_REGEX(QStringLiteral("^[A-P]\\d{1,2}$"));

namespace {

// Offset of a quadrant inside each 2 x 2 block of the whole plate.
int rowOffset(CWellLocation::LocationType type)
{
    // Quad1 is the top-left cell of each block, Quad2 top-right, Quad3 bottom-left and Quad4
    // bottom-right.
    return (type == CWellLocation::Quad3 || type == CWellLocation::Quad4) ? 1 : 0;
}

int columnOffset(CWellLocation::LocationType type)
{
    return (type == CWellLocation::Quad2 || type == CWellLocation::Quad4) ? 1 : 0;
}

bool isQuadrant(CWellLocation::LocationType type)
{
    return type >= CWellLocation::Quad1 && type <= CWellLocation::Quad4;
}

} // namespace

CWellLocation::CWellLocation(int row, int column, LocationType type)
    : m_row(getAbsoluteRow(row, type))
    , m_column(getAbsoluteColumn(column, type))
{
}

CWellLocation::CWellLocation(const QString &wellId)
    : m_row(-1)
    , m_column(-1)
{
    fromWellId(wellId);
}

CWellLocation::~CWellLocation() = default;

void CWellLocation::fromWellId(const QString &wellId)
{
    if (wellId.isEmpty()) {
        m_row = -1;
        m_column = -1;
        return;
    }
    // "B12" gives row 1 and column 11. A missing or non-numeric number gives column -1, and so
    // does "B0".
    m_row = wellId.at(0).unicode() - QChar(u'A').unicode();
    bool ok = false;
    const int number = wellId.mid(1).toInt(&ok, 10);
    // The smallest 32-bit number has no column below it: treat it like any
    // other number that does not fit.
    m_column = (ok && number != std::numeric_limits<int>::min()) ? number - 1 : -1;
}

int CWellLocation::row(LocationType type) const
{
    return getQuadRow(m_row, type);
}

int CWellLocation::col(LocationType type) const
{
    return getQuadColumn(m_column, type);
}

int CWellLocation::getAbsoluteRow(int row, LocationType type)
{
    // Row 2 of Quad3 is whole-plate row 2*2+1 = 5; for the whole plate the row passes through
    // unchanged.
    return isQuadrant(type) ? 2 * row + rowOffset(type) : row;
}

int CWellLocation::getAbsoluteColumn(int column, LocationType type)
{
    return isQuadrant(type) ? 2 * column + columnOffset(type) : column;
}

int CWellLocation::getQuadRow(int row, LocationType type)
{
    // Integer halving drops the quadrant offset: whole-plate rows 4 and 5 both give row 2,
    // whichever quadrant type is asked for.
    return type == WholePlate ? row : row / 2;
}

int CWellLocation::getQuadColumn(int column, LocationType type)
{
    return type == WholePlate ? column : column / 2;
}

QChar CWellLocation::rowAlpha(LocationType type) const
{
    return getAlphabetValue(row(type));
}

QChar CWellLocation::getAlphabetValue(int n) const
{
    if (n < 0 || n > 25)
        return QChar(u'-');
    return QChar(char16_t(u'A' + n));
}

QString CWellLocation::toString(LocationType type) const
{
    // The qint64 cast keeps the plus one from overflowing at the largest int.
    return rowAlpha(type) + QString::number(qint64(col(type)) + 1);
}

bool CWellLocation::isValid() const
{
    return m_row >= 0 && m_column >= 0;
}

bool CWellLocation::isValidLocation(const QString &text)
{
    // Sorting proxies ask this of every compared cell: turn away what cannot
    // match (the wrong length, no row letter first) before the expression.
    if (text.size() < 2 || text.size() > 4 || text.at(0) < QLatin1Char('A') || text.at(0) > QLatin1Char('P'))
        return false;
    return LOCATION_REGEX.match(text).hasMatch();
}

bool CWellLocation::operator==(const CWellLocation &other) const
{
    return m_row == other.m_row && m_column == other.m_column;
}

bool CWellLocation::operator!=(const CWellLocation &other) const
{
    return !(*this == other);
}

// Row-major order: A10 sorts before B1, and A2 before A10, because columns compare as numbers.
bool CWellLocation::operator<(const CWellLocation &other) const
{
    if (m_row != other.m_row)
        return m_row < other.m_row;
    return m_column < other.m_column;
}

bool CWellLocation::operator>(const CWellLocation &other) const
{
    return other < *this;
}

size_t qHash(const CWellLocation &location, size_t seed)
{
    Q_UNUSED(seed);
    // Equal locations print the same text, so they hash alike.
    return qHash(location.toString(), 0);
}
