// One game at the table: the deal's conversation with three engines, every seat refereed, the faults of
// those that fail, and the events of it all.
#include "match/game.h"

#include "rules/texts.h"

#include <algorithm>

namespace {

int RoundedMs(qint64 ns) { return static_cast<int>((ns + CSeatClock::kNsPerMs / 2) / CSeatClock::kNsPerMs); }

CClockSettings ClockOf(const CTableSettings& settings) {
    CClockSettings clock;
    clock.m_nAnswerMs = settings.m_nTimeoutMs;
    clock.m_nStartMs = settings.m_nStartTimeoutMs;
    clock.m_nGameMs = settings.m_nGameTimeMs;
    clock.m_nIncrementMs = settings.m_nIncrementMs;
    return clock;
}

} // namespace

CMatchTable::CGame::CGame(CMatchTable& table, const CGameSetup& setup, CSeatLink** links, CGameRecord& record)
    : m_table(table), m_setup(setup), m_links(links), m_record(record),
      m_exchange(links, m_aClocks, table.m_wakeup, table.m_settings.m_nStopHandle, table.m_settings.m_pStop,
                 table.m_settings.m_nGameTimeMs > 0) {
    for (CSeatClock& clock : m_aClocks) {
        clock = CSeatClock(ClockOf(table.m_settings));
        clock.StartGame();
    }
}

// ---- Events -------------------------------------------------------------------------------------------

void CMatchTable::CGame::Emit(CTableEvent& event) const {
    CTableEvents* sink = m_table.m_settings.m_pEvents;
    if (sink == nullptr)
        return;
    event.m_nTable = m_table.m_settings.m_nTable;
    event.m_nGame = m_setup.m_nGame;
    event.m_nAtMs = m_table.m_settings.m_pClock != nullptr ? m_table.m_settings.m_pClock->elapsed() : 0;
    sink->OnEvent(event);
}

void CMatchTable::CGame::EmitStep(int kind, int seat, int bid, const int* cards, int ms) const {
    CTableEvent event;
    event.m_nKind = kind;
    event.m_nSeat = seat;
    event.m_nBid = bid;
    event.m_nMs = ms;
    ClearRow(event.m_aCards);
    if (cards != nullptr)
        std::copy(cards, cards + kRowSlots, event.m_aCards);
    Emit(event);
}

// ---- Exchanges ----------------------------------------------------------------------------------------

void CMatchTable::CGame::Ended(int seat, const char* line, const CSeatAnswer& answer) {
    std::string what;
    if (answer.m_bRunning)
        what = answer.m_bOutputEnded ? "closed its output" : "closed its input";
    else if ((what = EngineEndText(answer.m_end)).empty())
        what = "ended";
    AddFault(m_record, seat, kCrashFault, what + " at " + LineName(line));
}

void CMatchTable::CGame::Judge(unsigned seats, const char* const* lines, const CSeatAnswer* answers) {
    const bool lines_wanted =
        m_table.m_settings.m_pEvents != nullptr && m_table.m_settings.m_pEvents->WantsLines();
    for (int s = 0; s < kSeats; ++s) {
        if (!(seats >> s & 1u))
            continue;
        const CSeatAnswer& answer = answers[s];
        if (lines_wanted) {
            CTableEvent line;
            line.m_nKind = kEventLine;
            line.m_nSeat = s;
            line.m_strText = lines[s];
            Emit(line);
            if (answer.m_nOutcome == kAnswerTaken) {
                CTableEvent reply;
                reply.m_nKind = kEventAnswer;
                reply.m_nSeat = s;
                reply.m_strText = answer.m_pReply;
                reply.m_nMs = RoundedMs(answer.m_nTookNs);
                Emit(reply);
            }
        }
        if (answer.m_nOutcome == kAnswerTaken)
            continue;
        // No answer came: the engine is ended afterwards, and charged unless the run is stopping.
        m_links[s]->m_bBroken = true;
        if (answer.m_nOutcome == kAnswerStopped)
            m_bStopped = true;
        else if (answer.m_nOutcome == kAnswerEnded)
            Ended(s, lines[s], answer);
        else
            AddFault(m_record, s, kTimeoutFault, m_aClocks[s].Overrun(answer.m_limit, LineName(lines[s])));
    }
}

bool CMatchTable::CGame::Tell(unsigned seats, const char* const* lines, bool starting) {
    ++m_table.m_nEvents;
    CSeatAnswer answers[kSeats];
    char acks[kSeats][kAckBytes + 1];
    for (int s = 0; s < kSeats; ++s) {
        answers[s].m_pReply = acks[s];
        answers[s].m_nSize = kAckBytes;
    }
    const long long before = m_exchange.Lines();
    m_exchange.Run(seats, lines, starting, answers);
    m_table.m_nExchanges += m_exchange.Lines() - before;
    Judge(seats, lines, answers);
    // An engine that ends, closes its output or is silent before its first answer may never start well.
    if (starting)
        for (int s = 0; s < kSeats; ++s)
            if ((seats >> s & 1u) &&
                (answers[s].m_nOutcome == kAnswerEnded || answers[s].m_nOutcome == kAnswerTimedOut))
                m_nStartFailures |= 1u << s;
    return !m_record.HasFault() && !m_bStopped;
}

bool CMatchTable::CGame::Ask(int seat, const char* question, char* reply, int size, int& tookMs) {
    ++m_table.m_nEvents;
    CSeatAnswer answers[kSeats];
    answers[seat].m_pReply = reply;
    answers[seat].m_nSize = size;
    const char* lines[kSeats] = {question, question, question};
    const long long before = m_exchange.Lines();
    m_exchange.Run(1u << seat, lines, false, answers);
    m_table.m_nExchanges += m_exchange.Lines() - before;
    Judge(1u << seat, lines, answers);
    tookMs = RoundedMs(answers[seat].m_nTookNs);
    return !m_record.HasFault() && !m_bStopped;
}

// ---- The game -----------------------------------------------------------------------------------------

// The version line to engines just started, then INFO and each seat's DEAL line with its sorted hand.
bool CMatchTable::CGame::StartDeal() {
    unsigned fresh = 0;
    for (int s = 0; s < kSeats; ++s)
        if (m_links[s]->m_bFresh)
            fresh |= 1u << s;
    if (fresh != 0 && !TellAll(kLineHandshake, fresh, true))
        return false;
    for (int s = 0; s < kSeats; ++s)
        m_links[s]->m_bFresh = false;

    const CTableSettings& settings = m_table.m_settings;
    char info[kInfoLineBytes];
    FormatInfoLine(info, sizeof info, settings.m_nRound, settings.m_nTotalRounds, m_setup.m_nDeal,
                   settings.m_nTotalGames, settings.m_nAdvance, settings.m_nTopScore);
    if (!TellAll(info))
        return false;

    char deal[kSeats][kDealLineBytes];
    const char* lines[kSeats];
    for (int s = 0; s < kSeats; ++s) {
        FormatDealLine(deal[s], sizeof deal[s], m_deal.Hand(s), s);
        lines[s] = deal[s];
    }
    return Tell(kAllSeats, lines);
}

// Bids from the first bidder on, each relayed to the two other seats as the console relays a bid button.
// True when the auction found a declarer.
bool CMatchTable::CGame::Auction() {
    while (m_deal.Phase() == kPhaseAuction) {
        const int bidder = m_deal.Turn();
        char reply[kBidReplyBytes + 1];
        int tookMs = 0;
        if (!Ask(bidder, kLineBidWhat, reply, kBidReplyBytes, tookMs))
            return false;
        const int bid = ParseBidReply(reply);
        if (m_deal.Bid(bid) == kStepRefused) {
            CRecordFault& fault = AddFault(m_record, bidder, kBidFault, kTextBadEngineBid);
            fault.m_bReply = true;
            fault.m_strReply = reply;
            return false;
        }
        m_record.m_vBids.push_back({bidder, bid});
        m_record.m_vBidMs.push_back(tookMs);
        EmitStep(kEventBid, bidder, bid, nullptr, tookMs);
        char line[kBidLineBytes];
        FormatBidLine(line, sizeof line, bidder, bid);
        if (!TellAll(line, kAllSeats & ~(1u << bidder)))
            return false;
    }
    return m_deal.Phase() == kPhasePlay;
}

// A play as the console relays an operator's: the cards in the order the seat's sorted hand holds them,
// highest code first; a pass as the pass line.
bool CMatchTable::CGame::Relay(int seat, const int* play) {
    char line[kPlayLineBytes];
    if (play[0] < 0) {
        FormatPassLine(seat, line);
    } else {
        int cards[kRowSlots];
        std::copy(play, play + kRowSlots, cards);
        SortHandOrder(cards);
        FormatPlayLine(line, sizeof line, cards, CountCards(cards), seat);
    }
    return TellAll(line, kAllSeats & ~(1u << seat));
}

// From the declarer's opening lead until a hand is empty; every seat's play is validated.
bool CMatchTable::CGame::PlayCards() {
    while (m_deal.Phase() == kPhasePlay) {
        const int turn = m_deal.Turn();
        char reply[kPlayReplyBytes + 1];
        int tookMs = 0;
        if (!Ask(turn, kLinePlayWhat, reply, kPlayReplyBytes, tookMs))
            return false;
        int play[kRowSlots];
        ClearRow(play);
        ParsePlayReply(reply, play);
        // Nothing behind the first negative number is a card the seat played, as at the console.
        ClearAfterCards(play);
        const int code = m_deal.Play(play);
        if (code != kPlayAccepted) {
            CRecordFault& fault = AddFault(m_record, turn, kPlayFault, ValidationErrorText(code));
            fault.m_nCode = code;
            fault.m_bReply = true;
            fault.m_strReply = reply;
            for (int i = 0; i < kRowSlots && play[i] != kEmpty; ++i)
                fault.m_vCards.push_back(play[i]);
            return false;
        }
        CRecordPlay step;
        step.m_nSeat = turn;
        std::copy(play, play + kRowSlots, step.m_aCards);
        m_record.m_vPlays.push_back(step);
        m_record.m_vPlayMs.push_back(tookMs);
        EmitStep(kEventPlay, turn, -1, play, tookMs);
        if (!Relay(turn, play))
            return false;
    }
    return true;
}

// A seat that fails a line after the last card or the last pass (its relay, GAME OVER) changes nothing of
// a game the cards have decided, and a record holds no fault after the game's end: the game stands as
// played, and the engine is ended and started afresh for its next game, as a faulty one is, without a
// charge. The event stream says so.
void CMatchTable::CGame::ForgiveLateFaults() {
    for (int i = 0; i < m_record.FaultCount(); ++i) {
        const CRecordFault& fault = m_record.FaultAt(i);
        m_links[fault.m_nSeat]->m_bBroken = true;
        CTableEvent late;
        late.m_nKind = kEventLateFault;
        late.m_nSeat = fault.m_nSeat;
        late.m_strText = "engine " + fault.m_strEngine + " at " + SeatName(fault.m_nSeat) + ", " +
                         FaultKindName(fault.m_nKind) + ": " + fault.m_strDetail;
        Emit(late);
    }
    m_record.m_fault = CRecordFault();
    m_record.m_vMoreFaults.clear();
}

GameResult CMatchTable::CGame::Play() {
    BeginRecord(m_setup, m_record);
    m_deal.Deal(m_setup.m_pDeal, FirstBidder(m_setup.m_nDeal));
    CTableEvent start;
    start.m_nKind = kEventGameStart;
    start.m_pSetup = &m_setup;
    Emit(start);

    if (StartDeal() && Auction()) {
        m_record.m_nDeclarer = m_deal.Declarer();
        m_record.m_nBid = m_deal.HighBid();
        char line[kLeftoverLineBytes];
        FormatLeftoverLine(line, sizeof line, m_record.m_nDeclarer, m_deal.Leftover());
        if (TellAll(line) && PlayCards())
            TellAll(kLineGameOver);
        else if (m_deal.Phase() == kPhaseOver && !m_bStopped)
            // A seat failed the last card's relay: the others still hear that the game is over.
            TellAll(kLineGameOver, kAllSeats & ~FaultySeats(m_record));
    }
    if (m_bStopped || (m_record.HasFault() && Stopped())) {
        CTableEvent end;
        end.m_nKind = kEventGameEnd;
        end.m_bStopped = true;
        Emit(end);
        return kGameStopped;
    }
    if (m_deal.IsOver())
        ForgiveLateFaults();

    m_record.m_nBombs = m_deal.ToBeat().m_nBombs;
    m_record.m_nRocket = m_deal.ToBeat().m_nRockets;
    m_record.m_nDeclarerSpring = m_deal.DeclarerSpring();
    m_record.m_nDefenderSpring = m_deal.DefenderSpring();
    for (int s = 0; s < kSeats; ++s)
        m_record.m_aScores[s] = m_record.HasFault() ? FaultScore(m_record, s) : m_deal.Score(s);
    // A faulty engine is ended with whatever it started, and started afresh for the next game.
    for (int i = 0; i < m_record.FaultCount(); ++i)
        m_links[m_record.FaultAt(i).m_nSeat]->m_bBroken = true;
    for (int s = 0; s < kSeats; ++s)
        if (m_links[s]->m_bBroken)
            m_links[s]->End();
    // Ended, such an engine has written all it will: why it failed is most likely in its last lines.
    std::vector<std::string> errors[kSeats];
    for (int s = 0; s < kSeats; ++s)
        if (m_nStartFailures >> s & 1u)
            errors[s] = m_links[s]->ErrorLines(kErrorTailLines);
    for (int i = 0; i < m_record.FaultCount(); ++i) {
        CTableEvent fault;
        fault.m_nKind = kEventFault;
        fault.m_nSeat = m_record.FaultAt(i).m_nSeat;
        fault.m_pFault = &m_record.FaultAt(i);
        Emit(fault);
    }
    CTableEvent end;
    end.m_nKind = kEventGameEnd;
    end.m_pRecord = &m_record;
    end.m_nStartFailures = m_nStartFailures;
    end.m_pErrorLines = errors;
    Emit(end);
    return kGamePlayed;
}
