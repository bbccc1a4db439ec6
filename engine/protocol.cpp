// The engine protocol: the lines the console builds, the informational exchange, and the ask loop with
// its countdown and timeout prompt.
#include "engine/lines.h"
#include "referee/karvelondlg.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kCountdownStart = 150;      // tenths of a second an engine has for a bid or a play
constexpr int kCountdownAfterCancel = 15; // what 取消 in the timeout prompt gives it more
constexpr int kPollMs = 100;              // the countdown's step
constexpr int kWaitSliceMs = 20;          // painting goes on between slices of a wait
constexpr int kDealCards = 17;
constexpr int kWorkBytes = 100; // the codes of a DEAL or PLAY line are joined here first

// Joins `count` codes, each followed by ",", into `work`; returns the length.
int JoinCodes(char* work, int size, const int* cards, int count) {
    int length = 0;
    for (int i = 0; i < count && length < size; ++i)
        length += std::snprintf(work + length, size - length, "%d,", cards[i]);
    return std::min(length, size - 1);
}

// One field of a play reply: leading white space skipped, an optional sign and the digits up to the
// first other character; no digits give 0, and values beyond 32 bits stop at its limits.
int ParseField(const char* at, const char* end) {
    while (at < end && (*at == ' ' || (*at >= '\t' && *at <= '\r')))
        ++at;
    bool negative = false;
    if (at < end && (*at == '+' || *at == '-'))
        negative = *at++ == '-';
    long long value = 0;
    for (; at < end && *at >= '0' && *at <= '9'; ++at)
        value = std::min(value * 10 + (*at - '0'), static_cast<long long>(INT_MAX) + 1);
    value = negative ? -value : std::min(value, static_cast<long long>(INT_MAX));
    return static_cast<int>(value);
}

void CountdownText(int countdown, char* text, int size) { std::snprintf(text, size, "%d", countdown / 10); }

} // namespace

void CKarvelonDlg::FormatInfoLine() {
    std::memset(m_szInfo, 0, sizeof m_szInfo);
    std::snprintf(m_szInfo, sizeof m_szInfo, kFormatInfo, m_nRound, m_nTotalRounds, m_nGame, m_nTotalGames,
                  m_nAdvance, m_nTopScore);
}

void CKarvelonDlg::FormatDealLine(const int* cards, int seat) {
    std::memset(m_szDeal, 0, sizeof m_szDeal);
    char work[kWorkBytes] = {};
    const int length = JoinCodes(work, sizeof work, cards, kDealCards);
    work[length - 1] = '\n';
    std::snprintf(m_szDeal, sizeof m_szDeal, kFormatDeal, SeatLetter(seat), work);
}

void CKarvelonDlg::FormatPlayLine(const int* cards, int count, int seat) {
    std::memset(m_szPlay, 0, sizeof m_szPlay);
    if (count <= 0) {
        std::snprintf(m_szPlay, sizeof m_szPlay, kFormatPlayNone, SeatLetter(seat));
        return;
    }
    char work[kWorkBytes] = {};
    const int length = JoinCodes(work, sizeof work, cards, count);
    work[length - 1] = '\n';
    std::snprintf(m_szPlay, sizeof m_szPlay, kFormatPlay, SeatLetter(seat), work);
}

void CKarvelonDlg::FormatLeftoverLine(int seat, const int* cards) {
    std::memset(m_szLeftover, 0, sizeof m_szLeftover);
    std::snprintf(m_szLeftover, sizeof m_szLeftover, kFormatLeftover, SeatLetter(seat), cards[0], cards[1],
                  cards[2]);
}

void CKarvelonDlg::FormatBidLine(int seat, int bid) {
    std::memset(m_szBid, 0, sizeof m_szBid);
    std::snprintf(m_szBid, sizeof m_szBid, kFormatBid, SeatLetter(seat), bid);
}

// `line` holds at least 10 bytes.
void CKarvelonDlg::FormatPassLine(int seat, char* line) {
    std::memcpy(line, kLinePass, sizeof kLinePass);
    line[kPassLetterAt] = SeatLetter(seat);
}

void CKarvelonDlg::TellEngine(const char* line) {
    if (m_pEngine == nullptr)
        return;
    m_pEngine->Send(line);
    m_pEngine->Receive(nullptr, 0);
}

int CKarvelonDlg::AskEngineBid() {
    char reply[kBidReplyBytes + 1];
    AskEngine(kLineBidWhat, reply, kBidReplyBytes, false);
    // After the operator gave up on the engine the reply is empty, and so no bid.
    return static_cast<unsigned char>(reply[kBidDigitAt]) - '0';
}

int CKarvelonDlg::AskEnginePlay() {
    char reply[kPlayReplyBytes + 1];
    const int engineSeat = m_nEngineSeat;
    const int taken = AskEngine(kLinePlayWhat, reply, kPlayReplyBytes, true);
    // Without a reply the engine's play row stays as the caller cleared it.
    if (taken)
        ParsePlayReply(reply, m_aPlay[engineSeat]);
    return taken;
}

int CKarvelonDlg::AskEngine(const char* question, char* reply, int size, bool endEngineOnGiveUp) {
    std::memset(reply, 0, size + 1);
    if (m_pEngine == nullptr)
        return 0;
    char text[16];
    m_nCountdown = kCountdownStart;
    CountdownText(m_nCountdown, text, sizeof text);
    SetControlText(IDC_COUNTDOWN, text);
    ShowControl(IDC_COUNTDOWN, true);
    m_pEngine->Send(question);

    int taken = 1;
    while (!m_pEngine->Receive(reply, size)) {
        WaitForEngine(kPollMs);
        --m_nCountdown;
        CountdownText(m_nCountdown, text, sizeof text);
        SetControlText(IDC_COUNTDOWN, text);
        SetControlText(IDC_COUNTDOWN, "  ");
        SetControlText(IDC_COUNTDOWN, text);
        if (m_nCountdown != -1)
            continue;
        m_nCountdown = kCountdownAfterCancel;
        if (RunTipDialog() == IDOK) {
            // The engine is given up and a new match is set up.
            if (endEngineOnGiveUp)
                m_pEngine->Terminate();
            OnTrainingMode();
            taken = 0;
            break;
        }
    }
    ShowControl(IDC_COUNTDOWN, false);
    return taken;
}

void CKarvelonDlg::WaitForEngine(int ms) {
    QElapsedTimer timer;
    timer.start();
    for (qint64 left = ms; left > 0; left = ms - timer.elapsed()) {
        const int slice = static_cast<int>(std::min<qint64>(left, kWaitSliceMs));
        if (m_pEngine != nullptr && m_pEngine->WaitForOutput(slice))
            return;
        // An engine that has ended answers nothing; the countdown still takes its time.
        if (m_pEngine == nullptr || !m_pEngine->IsRunning())
            QThread::msleep(static_cast<unsigned long>(slice));
        KeepPainting();
    }
}

int CKarvelonDlg::AckTimeoutMs() { return kAckTimeoutMs; }

bool CKarvelonDlg::ParsePlayReply(const char* text, int* row) {
    if (text == nullptr || row == nullptr)
        return false;
    const char* end = text + std::strlen(text);
    if (end > text && end[-1] == '\n')
        --end;
    const char* field = text + std::min<std::ptrdiff_t>(kPlayCodesAt, end - text);
    for (int stored = 0;; ++stored) {
        const char* comma = std::find(field, end, ',');
        if (stored < kRowSlots)
            row[stored] = ParseField(field, comma);
        if (comma == end)
            break;
        field = comma + 1;
    }
    if (row[0] == kEmpty)
        ClearRow(row);
    return true;
}
