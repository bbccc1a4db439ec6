// The seats' clocks.
#include "match/clock.h"

#include <algorithm>
#include <cstdio>

// The %g form keeps at most six significant digits and drops trailing zeros, so 15000 ms gives "15
// s" and 2500 ms gives "2.5 s".
std::string SecondsText(qint64 ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", static_cast<double>(ms) / 1000.0);
    return text;
}

CAnswerLimit CSeatClock::Limit(bool starting) const {
    CAnswerLimit limit;
    if (starting) {
        limit.m_nKind = kLimitStart;
        limit.m_nNs = static_cast<qint64>(m_settings.m_nStartMs) * kNsPerMs;
        return limit;
    }
    // With a bank, the smaller of the answer time and what is left wins: an answer time of 15000
    // ms with 2.5 s left gives kLimitGame with 2500000000 ns, and an overdrawn bank gives a limit
    // of 0.
    limit.m_nNs = static_cast<qint64>(m_settings.m_nAnswerMs) * kNsPerMs;
    if (m_settings.m_nGameMs > 0) {
        const qint64 left = std::max<qint64>(0, m_nBankNs);
        if (left < limit.m_nNs) {
            limit.m_nKind = kLimitGame;
            limit.m_nNs = left;
        }
    }
    return limit;
}

void CSeatClock::Charge(const CAnswerLimit& limit, qint64 tookNs) {
    // The bank may go below zero here; Limit then clamps the next answer's limit to 0.
    if (limit.m_nKind == kLimitStart || m_settings.m_nGameMs <= 0)
        return;
    m_nBankNs -= tookNs;
    m_nBankNs += static_cast<qint64>(m_settings.m_nIncrementMs) * kNsPerMs;
}

std::string CSeatClock::Overrun(const CAnswerLimit& limit, const std::string& line) const {
    const std::string within = "no answer to " + line + " within ";
    switch (limit.m_nKind) {
    case kLimitStart:
        return within + SecondsText(m_settings.m_nStartMs) + " of its start";
    case kLimitGame:
        return within + SecondsText(limit.m_nNs / kNsPerMs) + ", what was left of its game time of " +
               SecondsText(m_settings.m_nGameMs);
    default:
        return within + SecondsText(m_settings.m_nAnswerMs);
    }
}
