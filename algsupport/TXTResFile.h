#pragma once

#include "algsupport_global.h"

#include <QList>
#include <QStringList>

class QFile;

// Rows of the legacy tab-separated results text or of the "Standards" block
// of the comma-separated standards export. A parse appends one entry per row
// to each list whose column the row holds; the getters read the rows back
// grouped into replicate levels (runs of equal sample amounts).
class ALGSUPPORT_EXPORT TXTResFile
{
public:
    virtual ~TXTResFile();

    bool DoTxtResParse(QFile &file);
    bool DoVordaneCSVParse(QFile &file);

    // -1, with empty outputs, when a replicate level exceeds 255 rows (the
    // counts are 8-bit); 0 otherwise.
    int getStdExpDEEPConc(QString const &exptType, QList<double> &DEs, QList<double> &EPs,
                          QList<double> &concs, QList<unsigned char> &numReps);
    int getUnkwnExpDEEPs(QString const &exptType, QList<double> &DEs, QList<double> &EPs);
    int getVordaneStdDEEPConc(QList<double> &DEs, QList<double> &EPs, QList<double> &concs,
                              QList<unsigned char> &numReps);

    QList<double> m_DEs;
    QList<double> m_EPs;
    QList<double> m_TPs;
    QList<double> m_sampleAmounts;
    QList<short> m_runIDs;
    QStringList m_exptTypes;
    QList<unsigned char> m_numReps;
    QStringList m_header;
};
