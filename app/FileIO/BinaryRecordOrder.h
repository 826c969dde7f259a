#pragma once

#include <QList>
#include <QVariant>
#include <QtGlobal>

// The order in which the writer puts the known records of a results or
// template file, checked as the reader meets them. The record checksum
// covers the values but not the id, so a damaged id would otherwise load as
// another record (dilution factors read as expected concentrations) or drop
// one unnoticed. Every known record has a fixed place: once per file, once
// per plate, once per plate and analyte, or a run whose length the file
// alone decides (groups, raw signal names, curves). Unknown ids are not
// passed in: the reader skips them wherever they come.
class BinaryRecordOrder
{
public:
    BinaryRecordOrder(int analyteCount, int plateCount);

    // False when the known id cannot come here in a file the writer wrote:
    // out of order, once too often, or for another plate or analyte than
    // the one due.
    bool accept(qint32 id, const QList<QVariant> &values);
    // The end record was accepted.
    bool complete() const;

    // Ids that the reader applies; all others are skipped.
    static bool isKnown(qint32 id);

private:
    // Which optional per-well records a file holds, decided where the first
    // of them is due.
    enum class Decision { Unknown, Yes, No };

    struct Step
    {
        qint32 id = 0;
        // The run may repeat (or be empty).
        bool repeated = false;
        // Plate and analyte the record must address; -1 when it addresses none.
        int plate = -1;
        int analyte = -1;
        // Only in files with measured values (responses, outliers, run statuses).
        bool resultsOnly = false;
        // Per-plate records of a test without analytes, which older writers leave out.
        bool bareOptional = false;
    };

    bool matches(const Step &step, const QList<QVariant> &values) const;
    bool active(const Step &step) const;
    void consumed(qint32 id, const QList<QVariant> &values);
    // Queues the next part of the layout once the current one is used up.
    void refill();

    int m_analytes;
    int m_plates;

    QList<Step> m_steps;
    qsizetype m_next = 0;
    enum class Section { Head, Groups, Wells, Experiments, End, Done } m_section = Section::Head;
    // Measured values (a results file, not a template).
    Decision m_results = Decision::Unknown;
    // Per-plate sample IDs of a test without analytes.
    Decision m_bareSampleIds = Decision::Unknown;
    // The block of per-well records queued last.
    int m_wellPlate = 0;
    int m_wellAnalyte = 0;
    QList<int> m_largePlates;
    int m_lastGroupPlate = 0;
    int m_lastCurveExperiment = 0;
    int m_curvesOfExperiment = 0;
    bool m_complete = false;
};
