#pragma once

#include <QList>
#include <QString>

#include <atomic>

// The rows the xPONENT CSV reader keeps of a file, one after the other in one
// buffer of text: each row the line it starts on, its cell count, then each
// cell's length and characters. A row is made into a list of strings only while it is looked
// at, so the rows of a file take about twice its size instead of a string
// object per cell.
class XPonentCsvRows
{
public:
    void append(const QList<QString> &row, qsizetype line);
    bool isEmpty() const { return m_text.isEmpty(); }

    // A forward walk over the rows, as QListIterator walks a list; a copy
    // walks on from where the original stood. A walk given a stop flag ends
    // (hasNext() false) as soon as the flag is set.
    class Iterator
    {
    public:
        explicit Iterator(const XPonentCsvRows &rows, const std::atomic<bool> *stop = nullptr);

        bool hasNext() const;
        QList<QString> next();
        QList<QString> peekNext() const;
        void toFront();
        // The line of the file on which the row next() gave last starts.
        qsizetype line() const { return m_line; }

    private:
        const XPonentCsvRows *m_rows;
        const std::atomic<bool> *m_stop;
        qsizetype m_position = 0;
        qsizetype m_line = 0;
        // The row peekNext() decoded, its line and where the one after it starts.
        mutable QList<QString> m_peeked;
        mutable qsizetype m_peekedLine = 0;
        mutable qsizetype m_peekedEnd = -1;
    };

private:
    void appendCount(qsizetype count);
    qsizetype countAt(qsizetype &position) const;
    QList<QString> rowAt(qsizetype position, qsizetype *line, qsizetype *end) const;

    QString m_text;
};
