// The unattended table: the conversation with three engines, the refereeing of every seat, faults and
// the record of each game.
#include "match/table.h"

#include "engine/enginepipe.h"
#include "engine/lines.h"
#include "engine/messages.h"
#include "rules/deal.h"
#include "rules/texts.h"

#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kWaitSliceMs = 50; // how often a wait looks at the stop flag

// A name fit for a file name: anything but letters, digits, '.', '-' and '_' becomes '_'.
QString FileSafe(const std::string& name) {
    QString safe = QString::fromStdString(name);
    for (QChar& c : safe)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-') ||
              c == QLatin1Char('_')))
            c = QLatin1Char('_');
    return safe;
}

// A line as a fault's detail names it: without its line break.
std::string LineName(const char* line) {
    std::string name = line;
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
        name.pop_back();
    return name;
}

std::string Seconds(int ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", ms / 1000.0);
    return text;
}

} // namespace

// ---- One engine at the table ------------------------------------------------------------------------

// The engine link of one engine, owned by the table: nothing is shown, and nothing waits on a window.
class CSeatLink final : public CLinkOwner {
public:
    CSeatLink(const CSeatEngine& engine, const CTableSettings& settings)
        : m_engine(engine), m_nTimeoutMs(settings.m_nTimeoutMs) {
        if (!settings.m_strLogDir.isEmpty())
            m_strLogFile = QDir(settings.m_strLogDir)
                               .filePath(QStringLiteral("table%1-%2.log")
                                             .arg(settings.m_nTable)
                                             .arg(FileSafe(engine.m_strName)));
    }
    CSeatLink(const CSeatLink&) = delete;
    CSeatLink& operator=(const CSeatLink&) = delete;

    // Starts the engine program; false when it could not be started at all.
    bool Start() {
        m_pPipe = std::make_unique<CEnginePipe>(m_engine.m_strPath, this);
        m_pPipe->SetLogFile(m_strLogFile);
        m_bFresh = true;
        m_bBroken = false;
        return m_pPipe->StartResult() == kEngineStarted;
    }

    // Ends the engine at once, with whatever it started; the log still gets its "Exit".
    void End() {
        if (m_pPipe == nullptr)
            return;
        m_pPipe->Terminate();
        m_pPipe.reset();
    }

    bool Running() const { return m_pPipe != nullptr; }
    CEnginePipe& Pipe() { return *m_pPipe; }
    const CSeatEngine& Engine() const { return m_engine; }

    // Nothing is shown: a failed start is told by its result, and a failed exchange by the fault.
    void AddLogEntry(const char*) override {}
    void ShowMessage(const char*) override {}
    void KeepPainting() override {}
    int AckTimeoutMs() override { return m_nTimeoutMs; }

    bool m_bFresh = true;   // its version line is still to be sent
    bool m_bBroken = false; // an exchange failed: it is ended and started afresh before the next game

private:
    CSeatEngine m_engine;
    int m_nTimeoutMs;
    QString m_strLogFile;
    std::unique_ptr<CEnginePipe> m_pPipe;
};

// ---- One game -------------------------------------------------------------------------------------------

class CMatchTable::CGame {
public:
    CGame(CMatchTable& table, const CGameSetup& setup, CSeatLink** links, CGameRecord& record)
        : m_table(table), m_setup(setup), m_links(links), m_record(record) {}

    GameResult Play();

private:
    enum Wait { kWaitReady, kWaitEnded, kWaitTimedOut, kWaitStopped };

    Wait TakeAnswer(CSeatLink& link, const QElapsedTimer& sent, char* reply, int size);
    bool Tell(unsigned seats, const char* const* lines);
    bool TellAll(const char* line, unsigned seats = 7u) {
        const char* lines[kSeats] = {line, line, line};
        return Tell(seats, lines);
    }
    bool Ask(int seat, const char* question, char* reply, int size);
    void Fault(int seat, int kind, const std::string& detail);
    void Ended(int seat, const char* line);
    // No answer came to `line`: the engine is ended afterwards, and charged unless the run is stopping.
    void Unanswered(int seat, const char* line, Wait wait);
    bool Stopped() const {
        return m_table.m_settings.m_pStop != nullptr && m_table.m_settings.m_pStop->load();
    }

    bool StartDeal();
    bool Auction();
    bool PlayCards();
    bool Relay(int seat, const int* play);

    CMatchTable& m_table;
    const CGameSetup& m_setup;
    CSeatLink** m_links;
    CGameRecord& m_record;
    bool m_bStopped = false;
    CDeal m_deal;
};

// Takes the engine's next write, at most `size` bytes, into `reply` (size + 1 bytes), waiting at most the
// answer time from `sent` and looking at the stop flag between slices of the wait.
CMatchTable::CGame::Wait CMatchTable::CGame::TakeAnswer(CSeatLink& link, const QElapsedTimer& sent,
                                                        char* reply, int size) {
    const int timeoutMs = m_table.m_settings.m_nTimeoutMs;
    for (;;) {
        const qint64 left = std::clamp<qint64>(timeoutMs - sent.elapsed(), 0, kWaitSliceMs);
        switch (link.Pipe().ReadReply(reply, size, static_cast<int>(left))) {
        case CEnginePipe::kReadOk:
            return kWaitReady;
        case CEnginePipe::kReadEnded:
            return kWaitEnded;
        case CEnginePipe::kReadTimedOut:
            break;
        }
        if (Stopped())
            return kWaitStopped;
        if (sent.elapsed() >= timeoutMs)
            return kWaitTimedOut;
    }
}

void CMatchTable::CGame::Fault(int seat, int kind, const std::string& detail) {
    if (m_record.HasFault())
        return;
    m_record.m_fault.m_nKind = kind;
    m_record.m_fault.m_nSeat = seat;
    m_record.m_fault.m_strEngine = m_setup.m_aSeats[seat].m_strName;
    m_record.m_fault.m_strDetail = detail;
}

// The engine's output or input is gone at `line`: it ended (and how), or it closed one of its pipes.
void CMatchTable::CGame::Ended(int seat, const char* line) {
    CEnginePipe& pipe = m_links[seat]->Pipe();
    std::string what;
    if (pipe.IsRunning())
        what = pipe.OutputEnded() ? "closed its output" : "closed its input";
    else if ((what = pipe.HowEnded()).empty())
        what = "ended";
    Fault(seat, kCrashFault, what + " at " + LineName(line));
}

void CMatchTable::CGame::Unanswered(int seat, const char* line, Wait wait) {
    m_links[seat]->m_bBroken = true;
    if (wait == kWaitStopped)
        m_bStopped = true;
    else if (wait == kWaitTimedOut)
        Fault(seat, kTimeoutFault,
              "no answer to " + LineName(line) + " within " + Seconds(m_table.m_settings.m_nTimeoutMs));
    else
        Ended(seat, line);
}

// Every seat in `seats` is sent its line before any acknowledgement is awaited, so one table event costs
// about one round trip. Every acknowledgement owed is taken even after a fault, so the other engines'
// conversations stay in step.
bool CMatchTable::CGame::Tell(unsigned seats, const char* const* lines) {
    ++m_table.m_nEvents;
    bool sent[kSeats] = {};
    QElapsedTimer clock[kSeats];
    for (int s = 0; s < kSeats; ++s) {
        if (!(seats >> s & 1u))
            continue;
        clock[s].start();
        ++m_table.m_nExchanges;
        sent[s] = m_links[s]->Pipe().Send(lines[s]) == 1;
        if (!sent[s]) {
            m_links[s]->m_bBroken = true;
            Ended(s, lines[s]);
        }
    }
    for (int s = 0; s < kSeats; ++s) {
        if (!sent[s])
            continue;
        char ack[kAckBytes + 1] = {};
        const Wait wait = TakeAnswer(*m_links[s], clock[s], ack, kAckBytes);
        if (wait != kWaitReady)
            Unanswered(s, lines[s], wait);
    }
    return !m_record.HasFault() && !m_bStopped;
}

// Asks one seat; `reply` (size + 1 bytes) holds its answer afterwards.
bool CMatchTable::CGame::Ask(int seat, const char* question, char* reply, int size) {
    ++m_table.m_nEvents;
    ++m_table.m_nExchanges;
    std::memset(reply, 0, size + 1);
    CSeatLink& link = *m_links[seat];
    QElapsedTimer clock;
    clock.start();
    if (link.Pipe().Send(question) != 1) {
        link.m_bBroken = true;
        Ended(seat, question);
        return false;
    }
    const Wait wait = TakeAnswer(link, clock, reply, size);
    if (wait == kWaitReady)
        return true;
    Unanswered(seat, question, wait);
    return false;
}

// The version line to engines just started, then INFO and each seat's DEAL line with its sorted hand.
bool CMatchTable::CGame::StartDeal() {
    unsigned fresh = 0;
    for (int s = 0; s < kSeats; ++s)
        if (m_links[s]->m_bFresh)
            fresh |= 1u << s;
    if (fresh != 0 && !TellAll(kLineHandshake, fresh))
        return false;
    for (int s = 0; s < kSeats; ++s)
        m_links[s]->m_bFresh = false;

    const CTableSettings& settings = m_table.m_settings;
    char info[kInfoLineBytes];
    FormatInfoLine(info, sizeof info, settings.m_nRound, settings.m_nTotalRounds, m_setup.m_nDeal,
                   settings.m_nTotalGames, settings.m_nAdvance, settings.m_nTopScore);
    if (!TellAll(info))
        return false;

    m_deal.Deal(m_setup.m_pDeal, FirstBidder(m_setup.m_nDeal));
    char deal[kSeats][kDealLineBytes];
    const char* lines[kSeats];
    for (int s = 0; s < kSeats; ++s) {
        FormatDealLine(deal[s], sizeof deal[s], m_deal.m_aHand[s], s);
        lines[s] = deal[s];
    }
    return Tell(7u, lines);
}

// Bids from the first bidder on, each relayed to the two other seats as the console relays a bid button.
// True when the auction found a declarer.
bool CMatchTable::CGame::Auction() {
    while (m_deal.Phase() == kPhaseAuction) {
        const int bidder = m_deal.Turn();
        char reply[kBidReplyBytes + 1];
        if (!Ask(bidder, kLineBidWhat, reply, kBidReplyBytes))
            return false;
        const int bid = ParseBidReply(reply);
        if (m_deal.Bid(bid) == kStepRefused) {
            Fault(bidder, kBidFault, kTextBadEngineBid);
            m_record.m_fault.m_bReply = true;
            m_record.m_fault.m_strReply = reply;
            return false;
        }
        m_record.m_vBids.push_back({bidder, bid});
        char line[kBidLineBytes];
        FormatBidLine(line, sizeof line, bidder, bid);
        if (!TellAll(line, 7u & ~(1u << bidder)))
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
    return TellAll(line, 7u & ~(1u << seat));
}

// From the declarer's opening lead until a hand is empty; every seat's play is validated.
bool CMatchTable::CGame::PlayCards() {
    while (m_deal.Phase() == kPhasePlay) {
        const int turn = m_deal.Turn();
        char reply[kPlayReplyBytes + 1];
        if (!Ask(turn, kLinePlayWhat, reply, kPlayReplyBytes))
            return false;
        int play[kRowSlots];
        ClearRow(play);
        ParsePlayReply(reply, play);
        // Nothing behind the first negative number is a card the seat played, as at the console.
        ClearAfterCards(play);
        const int code = m_deal.Play(play);
        if (code != kPlayAccepted) {
            Fault(turn, kPlayFault, ValidationErrorText(code));
            CRecordFault& fault = m_record.m_fault;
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
        if (!Relay(turn, play))
            return false;
    }
    return true;
}

GameResult CMatchTable::CGame::Play() {
    m_record = CGameRecord{};
    m_record.m_nGame = m_setup.m_nGame;
    m_record.m_nGroup = m_setup.m_nGroup;
    m_record.m_nSet = m_setup.m_nSet;
    m_record.m_nDeal = m_setup.m_nDeal;
    m_record.m_nSeating = m_setup.m_nSeating;
    for (int s = 0; s < kSeats; ++s)
        m_record.m_aEngines[s] = m_setup.m_aSeats[s].m_strName;
    std::copy(m_setup.m_pDeal, m_setup.m_pDeal + kPackSize, m_record.m_aDeal);

    if (StartDeal() && Auction()) {
        m_record.m_nDeclarer = m_deal.m_auction.m_nDeclarer;
        m_record.m_nBid = m_deal.m_auction.m_nHighBid;
        char line[kLeftoverLineBytes];
        FormatLeftoverLine(line, sizeof line, m_record.m_nDeclarer, m_deal.m_aLeftover);
        if (TellAll(line) && PlayCards())
            TellAll(kLineGameOver);
    }
    if (m_bStopped || (m_record.HasFault() && Stopped()))
        return kGameStopped;

    m_record.m_nBombs = m_deal.m_toBeat.m_nBombs;
    m_record.m_nRocket = m_deal.m_toBeat.m_nRockets;
    m_record.m_nDeclarerSpring = m_deal.m_nDeclarerSpring;
    m_record.m_nDefenderSpring = m_deal.m_nDefenderSpring;
    for (int s = 0; s < kSeats; ++s)
        m_record.m_aScores[s] =
            m_record.HasFault() ? TimeoutScore(s, m_record.m_fault.m_nSeat) : m_deal.Score(s);
    // A faulty engine is ended with whatever it started, and started afresh for the next game.
    if (m_record.HasFault())
        m_links[m_record.m_fault.m_nSeat]->m_bBroken = true;
    for (int s = 0; s < kSeats; ++s)
        if (m_links[s]->m_bBroken)
            m_links[s]->End();
    return kGamePlayed;
}

// ---- The table ------------------------------------------------------------------------------------------

CMatchTable::CMatchTable(const CTableSettings& settings) : m_settings(settings) {}

CMatchTable::~CMatchTable() = default;

void CMatchTable::EndEngines() {
    for (auto& [index, link] : m_links)
        link->End();
    m_links.clear();
}

CSeatLink* CMatchTable::Link(const CSeatEngine& engine) {
    std::unique_ptr<CSeatLink>& link = m_links[engine.m_nIndex];
    if (!link)
        link = std::make_unique<CSeatLink>(engine, m_settings);
    if (!link->Running() && !link->Start()) {
        m_strStartError = "cannot start engine " + engine.m_strName + " (" + engine.m_strPath.toStdString() +
                          "): " + kTextStartFailed;
        link.reset();
        m_links.erase(engine.m_nIndex);
        return nullptr;
    }
    return link.get();
}

GameResult CMatchTable::PlayGame(const CGameSetup& setup, CGameRecord& record) {
    // Engines of another triple are told "Exit\n"; this table keeps one process per engine it seats.
    for (auto it = m_links.begin(); it != m_links.end();) {
        const bool seated = std::any_of(setup.m_aSeats, setup.m_aSeats + kSeats,
                                        [&](const CSeatEngine& e) { return e.m_nIndex == it->first; });
        it = seated ? std::next(it) : m_links.erase(it);
    }
    CSeatLink* links[kSeats];
    for (int s = 0; s < kSeats; ++s)
        if ((links[s] = Link(setup.m_aSeats[s])) == nullptr)
            return kGameNoEngine;
    CGame game(*this, setup, links, record);
    return game.Play();
}
