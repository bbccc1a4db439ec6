// The sequential test's verdict as a line of the record, {"verdict": {...}}, appended once the test has
// decided: which engines it compared with what settings, the hypothesis accepted, and the paired
// differences it decided on (their count, mean and variance). It applies to the games of the header
// before it (its shard). Readers of games pass over it as they pass over the header; the standings print
// it, and count the games the decision left unplayed as such.
#pragma once

#include <string>

struct CRecordVerdict {
    std::string m_strA; // the engine tested
    std::string m_strB; // the engine it is tested against
    double m_dDelta = 0;
    double m_dAlpha = 0;
    double m_dBeta = 0;
    bool m_bH1 = false; // H1 accepted (A is better by D); else H0
    int m_nDeals = 0;   // the paired differences decided on
    double m_dMean = 0;
    double m_dVariance = 0; // of the differences, over their count: (1/n) * sum (x - mean)^2
};

// True for a line that is a verdict (whether or not it reads as a whole one).
bool IsVerdictLine(const std::string& line);
// The verdict's line, ended by "\n".
std::string FormatVerdictLine(const CRecordVerdict& verdict);
// Reads a verdict line; false, with the reason, when it is not a whole verdict.
bool ParseVerdictLine(const std::string& line, CRecordVerdict& verdict, std::string& why);
