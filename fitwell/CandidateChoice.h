#pragma once

#include <QList>

// The rule by which the non-competitive model choices (weighted fit
// selection and best-model selection) pick one candidate fit: the lowest
// LLOQ of 0 or more wins; the first candidate tied with it is judged by the
// precision and recovery of the levels above the LLOQ level, then by R
// squared, and the earlier candidate keeps a remaining tie. Internal to the
// library.
class CandidateChoice
{
public:
    // What the rule reads of one candidate; a failed fit carries an LLOQ of -1.
    struct Figures {
        double lloq = -1;
        double rSquared = -1;
        QList<double> cvList;       // per level, ascending concentration
        QList<double> recoveryList; // per level, ascending concentration
        QList<double> sortedConcs;  // the standards as the fit sorted them
    };

    // The position of the chosen candidate, or -1 when none has an LLOQ of 0
    // or more below 1e10. reps: the caller's counts, highest level first.
    static int choose(QList<Figures> const &candidates, QList<unsigned char> const &reps);
};
