// The engine protocol as the console speaks it: the lines built in the console's buffers, the
// informational exchange, and the ask loop with its countdown and timeout prompt.
#include "protocol/lines.h"
#include "referee/karvelondlg.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kCountdownStart = kAnswerTimeoutMs / 100; // tenths of a second for a bid or a play
constexpr int kCountdownAfterCancel = 15;               // what 取消 in the timeout prompt gives it more
constexpr int kPollMs = 100;                            // the countdown's step
constexpr int kWaitSliceMs = 20;                        // painting goes on between slices of a wait

void CountdownText(int countdown, char* text, int size) { std::snprintf(text, size, "%d", countdown / 10); }

} // namespace

void CKarvelonDlg::FormatInfoLine() {
    ::FormatInfoLine(m_szInfo, sizeof m_szInfo, m_nRound, m_nTotalRounds, m_nGame, m_nTotalGames, m_nAdvance,
                     m_nTopScore);
}

void CKarvelonDlg::FormatDealLine(const int* cards, int seat) {
    ::FormatDealLine(m_szDeal, sizeof m_szDeal, cards, seat);
}

void CKarvelonDlg::FormatPlayLine(const int* cards, int count, int seat) {
    ::FormatPlayLine(m_szPlay, sizeof m_szPlay, cards, count, seat);
}

void CKarvelonDlg::FormatLeftoverLine(int seat, const int* cards) {
    ::FormatLeftoverLine(m_szLeftover, sizeof m_szLeftover, seat, cards);
}

void CKarvelonDlg::FormatBidLine(int seat, int bid) { ::FormatBidLine(m_szBid, sizeof m_szBid, seat, bid); }

void CKarvelonDlg::FormatPassLine(int seat, char* line) { ::FormatPassLine(seat, line); }

// The link lets the window paint while it waits for the acknowledgement; an engine that takes its time
// then shows the countdown a question shows, until it answers or the link gives up on it.
void CKarvelonDlg::TellEngine(const char* line) {
    if (m_pEngine == nullptr)
        return;
    m_pEngine->Send(line);
    m_ackWait.start();
    m_bAwaitingAck = 1;
    m_pEngine->ReceiveAck();
    m_bAwaitingAck = 0;
    ShowControl(IDC_COUNTDOWN, false);
}

void CKarvelonDlg::ShowAckCountdown() {
    m_nCountdown = static_cast<int>(std::max<qint64>(0, AckTimeoutMs() - m_ackWait.elapsed()) / kPollMs);
    char text[16];
    CountdownText(m_nCountdown, text, sizeof text);
    SetControlText(IDC_COUNTDOWN, text);
    ShowControl(IDC_COUNTDOWN, true);
}

int CKarvelonDlg::AskEngineBid() {
    char reply[kBidReplyBytes + 1];
    if (!AskEngine(kLineBidWhat, reply, kBidReplyBytes))
        return kBidGivenUp;
    return ParseBidReply(reply);
}

int CKarvelonDlg::AskEnginePlay() {
    char reply[kPlayReplyBytes + 1];
    const int engineSeat = m_nEngineSeat;
    if (!AskEngine(kLinePlayWhat, reply, kPlayReplyBytes))
        return 0;
    int play[kRowSlots];
    ClearRow(play);
    ::ParsePlayReply(reply, play);
    // Nothing behind the first negative number is a card the engine played: "-5,7,8" is a pass.
    ClearAfterCards(play);
    // The table shows the answer as the engine's play, whatever becomes of it.
    m_deal.ShowAnswer(engineSeat, play);
    return 1;
}

int CKarvelonDlg::AskEngine(const char* question, char* reply, int size) {
    std::memset(reply, 0, size + 1);
    if (m_pEngine == nullptr)
        return 0;
    // The seat to act is marked on the table while the engine thinks.
    DrawTable();
    char text[16];
    m_nCountdown = kCountdownStart;
    CountdownText(m_nCountdown, text, sizeof text);
    SetControlText(IDC_COUNTDOWN, text);
    ShowControl(IDC_COUNTDOWN, true);
    m_pEngine->Send(question);

    while (!m_pEngine->Receive(reply, size)) {
        // An engine whose output has ended can answer no more: the prompt comes at once.
        if (m_pEngine->OutputEnded())
            m_nCountdown = 0;
        else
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
            // The operator gives this engine up and goes on with the next deal.
            ShowControl(IDC_COUNTDOWN, false);
            GiveUpEngine();
            return 0;
        }
    }
    ShowControl(IDC_COUNTDOWN, false);
    return 1;
}

void CKarvelonDlg::WaitForEngine(int ms) {
    QElapsedTimer timer;
    timer.start();
    for (qint64 left = ms; left > 0; left = ms - timer.elapsed()) {
        const int slice = static_cast<int>(std::min<qint64>(left, kWaitSliceMs));
        if (m_pEngine != nullptr && m_pEngine->WaitForOutput(slice))
            return;
        // An engine without output answers nothing; the countdown still takes its time.
        if (m_pEngine == nullptr || m_pEngine->OutputEnded())
            QThread::msleep(static_cast<unsigned long>(slice));
        KeepPainting();
    }
}

int CKarvelonDlg::AckTimeoutMs() { return kAnswerTimeoutMs; }
