/*
 * Checks each known record id against the layout the writer produces, building that layout a piece
 * at a time rather than all at once. refill() turns the current section (head, groups, per-well
 * blocks, experiments, end) into a short queue of steps. accept() walks the queue, skipping steps
 * that do not apply and deciding, at the first optional per-well step, whether such records exist.
 * matches() and consumed() check and track plate, analyte, group-plate and curve-position values.
 * Records must be passed in file order, and complete() turns true only once the end record is
 * accepted.
 */
#include "BinaryRecordOrder.h"

#include "BinaryFileFormat.h"

namespace BFF = BinaryFileFormat;

namespace {

// Test information, audit trail, analytes, then the per-plate lists: once
// each, in this order.
constexpr qint32 HEAD[] = {BFF::DataFileHeader,    BFF::DataFilePath,       BFF::ExecutedOn,
                           BFF::ExecutedBy,        BFF::SerialNumber,       BFF::InstrumentVersion,
                           BFF::AnalysisVersion,   BFF::AuditTrail,         BFF::AnalyteNames,
                           BFF::AnalyteUnits,      BFF::AnalyteMarkerNumbers, BFF::AnalytePrecisions,
                           BFF::AnalyteOriginalNames, BFF::PlateNames,     BFF::PlateCreators,
                           BFF::PlateCreationTimes, BFF::PlateDescriptions, BFF::PlateWellCounts};

constexpr qint32 EXPERIMENT_LISTS[] = {BFF::ExperimentNames, BFF::ExperimentCreators, BFF::ExperimentCreationTimes,
                                       BFF::ExperimentDescriptions, BFF::ExperimentTypes};

} // namespace

BinaryRecordOrder::BinaryRecordOrder(int analyteCount, int plateCount)
    : m_analytes(analyteCount)
    , m_plates(plateCount)
{
    refill();
}

bool BinaryRecordOrder::isKnown(qint32 id)
{
    // Known ids are the range from AnalyteNames to AnalyteOriginalNames, except Unused, plus the
    // end record.
    return (id >= BFF::AnalyteNames && id <= BFF::AnalyteOriginalNames && id != BFF::Unused) || id == BFF::EndOfFile;
}

bool BinaryRecordOrder::complete() const
{
    return m_complete;
}

bool BinaryRecordOrder::accept(qint32 id, const QList<QVariant> &values)
{
    while (true) {
        if (m_next >= m_steps.size()) {
            refill();
            // Still empty after refill means the section is Done, so any record after the end
            // record is refused.
            if (m_next >= m_steps.size())
                return false;
        }
        const Step step = m_steps.at(m_next);
        if (!active(step)) {
            ++m_next;
            continue;
        }
        // Taken before the match, so a mismatch at the first undecided step records a No and moves
        // on instead of failing.
        const bool undecided = (step.resultsOnly && m_results == Decision::Unknown)
            || (step.bareOptional && m_bareSampleIds == Decision::Unknown);
        if (step.id == id && matches(step, values)) {
            if (step.resultsOnly)
                m_results = Decision::Yes;
            if (step.bareOptional)
                m_bareSampleIds = Decision::Yes;
            // A repeated step stays current to take further records of its run; a different id
            // leaves it below.
            if (!step.repeated)
                ++m_next;
            consumed(id, values);
            return true;
        }
        // For example, in a template the first Responses step meets ExpectedConcentrations:
        // m_results becomes No, and every later results-only step is then inactive.
        if (undecided) {
            // The first per-well records decide whether the file holds
            // measured values: a record that is not there is not written.
            if (step.resultsOnly && m_results == Decision::Unknown)
                m_results = Decision::No;
            else
                m_bareSampleIds = Decision::No;
            ++m_next;
            continue;
        }
        if (step.repeated) {
            ++m_next;
            continue;
        }
        // A required step did not match: the record is out of place.
        return false;
    }
}

bool BinaryRecordOrder::active(const Step &step) const
{
    return !(step.resultsOnly && m_results == Decision::No) && !(step.bareOptional && m_bareSampleIds == Decision::No);
}

bool BinaryRecordOrder::matches(const Step &step, const QList<QVariant> &values) const
{
    // Missing leading values are the record's own fault; the reader's
    // layout checks deal with them.
    if (step.plate >= 0 && !values.isEmpty() && values.at(0).toInt() != step.plate)
        return false;
    if (step.analyte >= 0 && values.size() > 1 && values.at(1).toInt() != step.analyte)
        return false;
    switch (step.id) {
    case BFF::Group:
        // Plates in order, each plate's groups together.
        return values.isEmpty() || values.at(0).toInt() >= m_lastGroupPlate;
    case BFF::StandardCurve: {
        // Experiments in order; within one, positions counted from 0.
        if (values.size() < 2)
            return true;
        const int experiment = values.at(0).toInt();
        const int position = values.at(1).toInt();
        // Starting from experiment 0 with no curves: experiment 0 needs positions 0 then 1;
        // experiment 2 may follow at position 0; experiment 0 cannot come back.
        if (experiment == m_lastCurveExperiment)
            return position == m_curvesOfExperiment;
        return experiment > m_lastCurveExperiment && position == 0;
    }
    default:
        return true;
    }
}

void BinaryRecordOrder::consumed(qint32 id, const QList<QVariant> &values)
{
    switch (id) {
    case BFF::PlateWellCounts:
        // The reader makes a 384-well plate of exactly these.
        for (qsizetype i = 0; i < values.size() && i < m_plates; ++i) {
            // Each plate listed as 384 wells gets a QuadrantNames step when the groups section is
            // queued. Only the first m_plates values count.
            if (values.at(i).toInt() == 384)
                m_largePlates.append(int(i));
        }
        break;
    case BFF::Group:
        if (!values.isEmpty())
            m_lastGroupPlate = values.at(0).toInt();
        break;
    case BFF::StandardCurve:
        if (values.size() >= 2) {
            const int experiment = values.at(0).toInt();
            // Counts the curves seen so far for this experiment, so the next one must be at that
            // position.
            m_curvesOfExperiment = experiment == m_lastCurveExperiment ? m_curvesOfExperiment + 1 : 1;
            m_lastCurveExperiment = experiment;
        }
        break;
    case BFF::EndOfFile:
        m_complete = true;
        break;
    default:
        break;
    }
}

void BinaryRecordOrder::refill()
{
    m_steps.clear();
    m_next = 0;
    // The returned pointer is valid only until the next append, so each caller sets its flags
    // before queuing again.
    const auto once = [this](qint32 id, int plate = -1, int analyte = -1) {
        Step step;
        step.id = id;
        step.plate = plate;
        step.analyte = analyte;
        m_steps.append(step);
        return &m_steps.last();
    };
    // Moves through sections that queue nothing; for example, with no plates the Wells section
    // passes straight on to Experiments.
    while (m_steps.isEmpty() && m_section != Section::Done) {
        switch (m_section) {
        case Section::Head:
            for (qint32 id : HEAD)
                once(id);
            m_section = Section::Groups;
            break;
        case Section::Groups:
            once(BFF::Group)->repeated = true;
            // m_largePlates is already filled here, because this section is queued only after the
            // head's PlateWellCounts step has been used up.
            for (int plate : std::as_const(m_largePlates))
                once(BFF::QuadrantNames, plate);
            m_section = Section::Wells;
            break;
        case Section::Wells:
            if (m_wellPlate >= m_plates) {
                m_section = Section::Experiments;
                break;
            }
            if (m_analytes == 0) {
                // Sample IDs and run statuses once per plate, where the
                // writer keeps them without analytes.
                Step *statuses = once(BFF::RunStatuses, m_wellPlate);
                statuses->resultsOnly = true;
                statuses->bareOptional = true;
                once(BFF::SampleIds, m_wellPlate)->bareOptional = true;
                ++m_wellPlate;
                break;
            }
            // Each plate-and-analyte block repeats the plate's run-status and sample-ID steps.
            // With 2 analytes, plate 0 gets blocks (0,0) and (0,1) before plate 1 begins.
            for (qint32 id : {BFF::Responses, BFF::OutlierFlags, BFF::OutlierReasons})
                once(id, m_wellPlate, m_wellAnalyte)->resultsOnly = true;
            once(BFF::RunStatuses, m_wellPlate)->resultsOnly = true;
            {
                Step *raw = once(BFF::RawSignalValues, m_wellPlate, m_wellAnalyte);
                raw->resultsOnly = true;
                raw->repeated = true;
            }
            once(BFF::ExpectedConcentrations, m_wellPlate, m_wellAnalyte);
            once(BFF::DilutionFactors, m_wellPlate, m_wellAnalyte);
            once(BFF::SampleIds, m_wellPlate);
            // Moves to the next analyte, and to the next plate after the last one.
            if (++m_wellAnalyte == m_analytes) {
                m_wellAnalyte = 0;
                ++m_wellPlate;
            }
            break;
        case Section::Experiments:
            for (qint32 id : EXPERIMENT_LISTS)
                once(id);
            // The curve run may be empty; matches() keeps its experiments in order.
            once(BFF::StandardCurve)->repeated = true;
            m_section = Section::End;
            break;
        case Section::End:
            once(BFF::EndOfFile);
            m_section = Section::Done;
            break;
        case Section::Done:
            break;
        }
    }
}
