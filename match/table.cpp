// The unattended table: the conversation with three engines, the refereeing of every seat, faults and
// the record of each game.
#include "match/table.h"

#include "engine/enginepipe.h"
#include "engine/messages.h"
#include "match/seatserver.h"
#include "protocol/lines.h"
#include "rules/deal.h"
#include "rules/texts.h"

#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kWaitSliceMs = 50; // how often a wait looks at the stop flag
// A remote engine's answer comes through the seat server, with no descriptor to wait on beside the local
// engines' pipes: while both kinds are awaited at once, the table looks this often.
constexpr int kRemotePollMs = 1;
constexpr qint64 kNsPerMs = 1000000;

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

std::string Seconds(qint64 ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", static_cast<double>(ms) / 1000.0);
    return text;
}

int RoundedMs(qint64 ns) { return static_cast<int>((ns + kNsPerMs / 2) / kNsPerMs); }

// The game's record as far as its setup tells: which game, who sits where, the cards.
void BeginRecord(const CGameSetup& setup, CGameRecord& record) {
    record = CGameRecord{};
    record.m_nGame = setup.m_nGame;
    record.m_nGroup = setup.m_nGroup;
    record.m_nSet = setup.m_nSet;
    record.m_nDeal = setup.m_nDeal;
    record.m_nSeating = setup.m_nSeating;
    for (int s = 0; s < kSeats; ++s)
        record.m_aEngines[s] = setup.m_aSeats[s].m_strName;
    std::copy(setup.m_pDeal, setup.m_pDeal + kPackSize, record.m_aDeal);
    record.m_bThinkTimes = true;
}

// Enters a fault of `seat` among the record's faults, kept in seat order with one fault a seat; the
// seat's fault, new or already there.
CRecordFault& AddFault(CGameRecord& record, int seat, int kind, const std::string& detail) {
    for (int i = 0; i < record.FaultCount(); ++i)
        if (record.FaultAt(i).m_nSeat == seat)
            return i == 0 ? record.m_fault : record.m_vMoreFaults[i - 1];
    CRecordFault fault;
    fault.m_nKind = kind;
    fault.m_nSeat = seat;
    fault.m_strEngine = record.m_aEngines[seat];
    fault.m_strDetail = detail;
    if (!record.HasFault()) {
        record.m_fault = fault;
        return record.m_fault;
    }
    if (seat < record.m_fault.m_nSeat) {
        record.m_vMoreFaults.insert(record.m_vMoreFaults.begin(), record.m_fault);
        record.m_fault = fault;
        return record.m_fault;
    }
    auto at = std::find_if(record.m_vMoreFaults.begin(), record.m_vMoreFaults.end(),
                           [&](const CRecordFault& f) { return f.m_nSeat > seat; });
    return *record.m_vMoreFaults.insert(at, fault);
}

} // namespace

std::string StartProblem(EngineStart result, const CChildCommand& command, const std::string& file,
                         const std::string& interpreter) {
    const std::string program = "\"" + command.m_strProgram + "\"";
    const std::string found = "\"" + file + "\"";
    switch (result) {
    case kEngineStarted:
        return "it can be started";
    case kEngineNoProgram:
        return command.m_strProgram.find('/') == std::string::npos
                   ? program + " is in no folder of PATH: give its path, or add its folder to PATH"
                   : found + " does not exist: check the path";
    case kEngineIsFolder:
        return found + " is a folder, not a program: name the program in it";
    case kEngineNotAFile:
        return found + " is not a file that can be run";
    case kEngineNotExecutable:
        return found + " may not be run: make it runnable with chmod +x " + file +
               ", or give its interpreter as the program (cmd=python3 args=" + file + ")";
    case kEngineBadFormat:
        return found + " is not a program this system can run: neither a program built for this machine nor "
                       "a script whose first line (#!/bin/sh, say) names its interpreter";
    case kEngineNoInterpreter:
        return found + " is a script whose #! line names an interpreter that cannot be run" +
               (interpreter.empty() ? std::string() : " (" + interpreter + ")") +
               ": correct that line, or give the interpreter as the program";
    case kEngineNoWorkingDir:
        return "its folder \"" + command.m_strDir + "\" does not exist";
    case kEngineNoPipes:
        return "the pipes to it could not be made (too many open files?)";
    case kEngineNotStarted:
        break;
    }
    return "the system refused to start " + found;
}

std::string RemoteStartProblem(EngineStart result, bool connected) {
    if (!connected)
        return "its seat client is not connected";
    switch (result) {
    case kEngineNoProgram:
        return "its seat client found no program to start";
    case kEngineNoPipes:
        return "its seat client could not make the pipes to its program";
    default:
        return "its seat client could not start its program, or did not answer in time";
    }
}

void RecordWithdrawn(const CGameSetup& setup, const std::string (&details)[kSeats], CGameRecord& record) {
    BeginRecord(setup, record);
    CDeal deal;
    deal.Deal(setup.m_pDeal, FirstBidder(setup.m_nDeal));
    record.m_nDeclarerSpring = deal.DeclarerSpring();
    record.m_nDefenderSpring = deal.DefenderSpring();
    for (int s = 0; s < kSeats; ++s)
        if (!details[s].empty())
            AddFault(record, s, kWithdrawnFault, details[s]);
    for (int s = 0; s < kSeats; ++s)
        record.m_aScores[s] = FaultScore(record, s);
}

// ---- One engine at the table ------------------------------------------------------------------------

// The engine link of one engine, owned by the table: nothing is shown, and nothing waits on a window.
class CSeatLink final : public CLinkOwner {
public:
    CSeatLink(const CSeatEngine& engine, const CTableSettings& settings)
        : m_engine(engine), m_nTimeoutMs(settings.m_nTimeoutMs), m_nTable(settings.m_nTable) {
        // Standard error is kept in a log of its own, never mixed into the runner's terminal.
        m_engine.m_command.m_nErrors = CChildCommand::kErrorsDiscarded;
        if (settings.m_strLogDir.isEmpty())
            return;
        const QDir logs(settings.m_strLogDir);
        const QString name =
            QStringLiteral("table%1-%2").arg(settings.m_nTable).arg(FileSafe(engine.m_strName));
        m_strLogFile = logs.filePath(name + QStringLiteral(".log"));
        // A remote engine's standard error stays on its entrant's machine.
        if (IsRemote())
            return;
        m_engine.m_command.m_nErrors = CChildCommand::kErrorsLogged;
        m_engine.m_command.m_pErrorLog = std::make_shared<CErrorLog>(
            QFile::encodeName(logs.filePath(name + QStringLiteral(".stderr.log"))).toStdString(),
            settings.m_nErrorLogBytes);
    }
    CSeatLink(const CSeatLink&) = delete;
    CSeatLink& operator=(const CSeatLink&) = delete;

    // Starts the engine program, here or through its seat client: started, or why not.
    EngineStart Start() {
        std::unique_ptr<CEngineChannel> channel;
        if (IsRemote())
            channel = m_engine.m_pSeatServer->MakeChannel(m_engine.m_strName, m_nTable);
        else
            channel = std::make_unique<CChildChannel>(m_engine.m_command);
        if (channel == nullptr)
            return kEngineNotStarted;
        m_pPipe = std::make_unique<CEnginePipe>(std::move(channel), this);
        m_pPipe->SetLogFile(m_strLogFile);
        m_bFresh = true;
        m_bBroken = false;
        const EngineStart result = m_pPipe->StartResult();
        if (result != kEngineStarted)
            m_pPipe.reset();
        return result;
    }

    // A line of the runner's own in the engine's standard error log: where a game begins.
    void Mark(const std::string& text) {
        if (m_engine.m_command.m_pErrorLog != nullptr)
            m_engine.m_command.m_pErrorLog->Mark(text);
    }

    // Ends the engine at once, with whatever it started; the log still gets its "Exit".
    void End() {
        if (m_pPipe == nullptr)
            return;
        m_pPipe->Terminate();
        m_pPipe.reset();
    }

    bool Running() const { return m_pPipe != nullptr; }
    bool IsRemote() const { return m_engine.m_pSeatServer != nullptr; }
    // A remote engine that went with its client's connection while it waited for the next game: no
    // fault of its own, so it is started afresh, once its client is back, as if it had never gone.
    bool LostBetweenGames() const {
        return IsRemote() && m_pPipe != nullptr && !m_pPipe->IsRunning() &&
               m_pPipe->HowEnded() == kTextConnectionLost;
    }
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
    int m_nTable;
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
    // Which limit an answer is held to.
    enum Clock { kClockAnswer, kClockGame, kClockStart };

    // One answer awaited: where it goes, since when and until when.
    struct CAnswer {
        char* m_pReply = nullptr; // m_nSize + 1 bytes
        int m_nSize = 0;
        QElapsedTimer m_sent; // from the line written
        qint64 m_nLimitNs = 0;
        int m_nClock = kClockAnswer;
        qint64 m_nTookNs = 0; // once answered
    };

    void Begin(int seat, CAnswer& answer, char* reply, int size, bool starting);
    unsigned Send(int seat, const char* line, CAnswer& answer);
    void Await(unsigned waiting, CAnswer* answers, const char* const* lines);
    bool Take(int seat, CAnswer& answer, const char* line, unsigned& waiting, int ms = 0);
    unsigned WaitRemote(const int* seats, int count, int sliceMs, CAnswer* answers, const char* const* lines,
                        unsigned& waiting);
    bool Tell(unsigned seats, const char* const* lines, bool starting = false);
    bool TellAll(const char* line, unsigned seats = 7u, bool starting = false) {
        const char* lines[kSeats] = {line, line, line};
        return Tell(seats, lines, starting);
    }
    bool Ask(int seat, const char* question, char* reply, int size, int& tookMs);
    void Ended(int seat, const char* line);
    // No answer came to `line`: the engine is ended afterwards, and charged unless the run is stopping.
    void Unanswered(int seat, const char* line, Wait wait, const CAnswer& answer);
    bool Stopped() const {
        return m_table.m_settings.m_pStop != nullptr && m_table.m_settings.m_pStop->load();
    }

    bool StartDeal();
    bool Auction();
    bool PlayCards();
    bool Relay(int seat, const int* play);
    unsigned FaultySeats() const;
    void ForgiveLateFaults();

    CMatchTable& m_table;
    const CGameSetup& m_setup;
    CSeatLink** m_links;
    CGameRecord& m_record;
    bool m_bStopped = false;
    CDeal m_deal;
    qint64 m_aThinkNs[kSeats] = {}; // each seat's answers in this game, summed
};

// The answer's limit: the start time for an engine's first answer; else the answer time, or what is left
// of the seat's game time when that is less.
void CMatchTable::CGame::Begin(int seat, CAnswer& answer, char* reply, int size, bool starting) {
    const CTableSettings& settings = m_table.m_settings;
    answer.m_pReply = reply;
    answer.m_nSize = size;
    std::memset(reply, 0, static_cast<std::size_t>(size) + 1);
    answer.m_nClock = starting ? kClockStart : kClockAnswer;
    answer.m_nLimitNs = (starting ? settings.m_nStartTimeoutMs : settings.m_nTimeoutMs) * kNsPerMs;
    if (!starting && settings.m_nGameTimeMs > 0) {
        const qint64 left = std::max<qint64>(0, settings.m_nGameTimeMs * kNsPerMs - m_aThinkNs[seat]);
        if (left < answer.m_nLimitNs) {
            answer.m_nLimitNs = left;
            answer.m_nClock = kClockGame;
        }
    }
    answer.m_sent.start();
}

// Writes the line; the seat's bit when it now awaits an answer, 0 when the engine's input is gone.
unsigned CMatchTable::CGame::Send(int seat, const char* line, CAnswer& answer) {
    ++m_table.m_nExchanges;
    answer.m_sent.start();
    if (m_links[seat]->Pipe().Send(line) == 1)
        return 1u << seat;
    m_links[seat]->m_bBroken = true;
    Ended(seat, line);
    return 0;
}

// Takes the answers of every seat in `waiting`, looking at the stop flag between slices of the wait. With
// a game time, which acknowledgements count for, every seat is waited on at once and each answer is timed
// as it comes, so a slow seat costs no other seat time; without, the seats are waited on in turn, which
// wakes the table once an exchange instead of once an answer, and an answer already there when its limit
// passes is taken.
void CMatchTable::CGame::Await(unsigned waiting, CAnswer* answers, const char* const* lines) {
    const bool together = m_table.m_settings.m_nGameTimeMs > 0;
    while (waiting != 0) {
        int seats[kSeats];
        int count = 0;
        qint64 soonestNs = LLONG_MAX;
        for (int s = 0; s < kSeats; ++s)
            if ((waiting >> s & 1u) && (together || count == 0))
                seats[count++] = s;
        // An answer usually waits already for every seat after the first: it is taken without a wait.
        bool took = false;
        for (int i = 0; i < count; ++i)
            took = Take(seats[i], answers[seats[i]], lines[seats[i]], waiting) || took;
        if (took)
            continue;
        for (int s = 0; s < kSeats; ++s)
            if (waiting >> s & 1u)
                soonestNs = std::min(soonestNs, answers[s].m_nLimitNs - answers[s].m_sent.nsecsElapsed());
        const int sliceMs =
            static_cast<int>(std::clamp<qint64>((soonestNs + kNsPerMs - 1) / kNsPerMs, 0, kWaitSliceMs));
        const unsigned ready = WaitRemote(seats, count, sliceMs, answers, lines, waiting);
        for (int i = 0; i < count; ++i)
            if (ready >> i & 1u)
                Take(seats[i], answers[seats[i]], lines[seats[i]], waiting);
        for (int s = 0; s < kSeats; ++s) {
            if (!(waiting >> s & 1u))
                continue;
            if (Stopped()) {
                Unanswered(s, lines[s], kWaitStopped, answers[s]);
                waiting &= ~(1u << s);
            } else if (answers[s].m_sent.nsecsElapsed() >= answers[s].m_nLimitNs &&
                       !Take(s, answers[s], lines[s], waiting)) {
                Unanswered(s, lines[s], kWaitTimedOut, answers[s]);
                waiting &= ~(1u << s);
            }
        }
    }
}

// Waits at most `sliceMs` for one of `count` seats' engines to write, and returns the mask of those that
// may have (bit i for seats[i]). Local engines are waited on by their pipes. A remote engine's read waits
// for its answer itself, taking it (and clearing its seat in `waiting`); beside local engines it is
// looked at every kRemotePollMs instead, since the two cannot be waited on together.
unsigned CMatchTable::CGame::WaitRemote(const int* seats, int count, int sliceMs, CAnswer* answers,
                                        const char* const* lines, unsigned& waiting) {
    CEnginePipe* local[kSeats];
    int localAt[kSeats];
    int locals = 0;
    unsigned remote = 0;
    for (int i = 0; i < count; ++i) {
        if (m_links[seats[i]]->IsRemote()) {
            remote |= 1u << i;
        } else {
            local[locals] = &m_links[seats[i]]->Pipe();
            localAt[locals++] = i;
        }
    }
    if (remote == 0)
        return CEnginePipe::WaitForAnyOutput(local, locals, sliceMs);
    if (locals == 0) {
        // The first remote seat's read waits; any other is looked at after it.
        const int first = std::countr_zero(remote);
        const int waitMs = count == 1 ? sliceMs : std::min(sliceMs, kRemotePollMs);
        Take(seats[first], answers[seats[first]], lines[seats[first]], waiting, waitMs);
        return remote & ~(1u << first);
    }
    const unsigned ready = CEnginePipe::WaitForAnyOutput(local, locals, std::min(sliceMs, kRemotePollMs));
    unsigned mask = remote;
    for (int j = 0; j < locals; ++j)
        if (ready >> j & 1u)
            mask |= 1u << localAt[j];
    return mask;
}

// Takes the seat's answer if one is there, waiting at most `ms` for it; false when there is none yet.
bool CMatchTable::CGame::Take(int seat, CAnswer& answer, const char* line, unsigned& waiting, int ms) {
    switch (m_links[seat]->Pipe().ReadReply(answer.m_pReply, answer.m_nSize, ms)) {
    case CEnginePipe::kReadOk:
        answer.m_nTookNs = answer.m_sent.nsecsElapsed();
        if (answer.m_nClock != kClockStart)
            m_aThinkNs[seat] += answer.m_nTookNs;
        break;
    case CEnginePipe::kReadEnded:
        Unanswered(seat, line, kWaitEnded, answer);
        break;
    case CEnginePipe::kReadTimedOut:
        return false;
    }
    waiting &= ~(1u << seat);
    return true;
}

// The engine's output or input is gone at `line`: it ended (and how), or it closed one of its pipes.
void CMatchTable::CGame::Ended(int seat, const char* line) {
    CEnginePipe& pipe = m_links[seat]->Pipe();
    std::string what;
    if (pipe.IsRunning())
        what = pipe.OutputEnded() ? "closed its output" : "closed its input";
    else if ((what = pipe.HowEnded()).empty())
        what = "ended";
    AddFault(m_record, seat, kCrashFault, what + " at " + LineName(line));
}

void CMatchTable::CGame::Unanswered(int seat, const char* line, Wait wait, const CAnswer& answer) {
    m_links[seat]->m_bBroken = true;
    const CTableSettings& settings = m_table.m_settings;
    const std::string within = "no answer to " + LineName(line) + " within ";
    if (wait == kWaitStopped)
        m_bStopped = true;
    else if (wait != kWaitTimedOut)
        Ended(seat, line);
    else if (answer.m_nClock == kClockAnswer)
        AddFault(m_record, seat, kTimeoutFault, within + Seconds(settings.m_nTimeoutMs));
    else if (answer.m_nClock == kClockStart)
        AddFault(m_record, seat, kTimeoutFault,
                 within + Seconds(settings.m_nStartTimeoutMs) + " of its start");
    else
        AddFault(m_record, seat, kTimeoutFault,
                 within + Seconds(answer.m_nLimitNs / kNsPerMs) + ", what was left of its game time of " +
                     Seconds(settings.m_nGameTimeMs));
}

// Every seat in `seats` is sent its line before any acknowledgement is awaited, so one table event costs
// about one round trip. Every acknowledgement owed is taken even after a fault, so the other engines'
// conversations stay in step, and every seat that fails the exchange is charged.
bool CMatchTable::CGame::Tell(unsigned seats, const char* const* lines, bool starting) {
    ++m_table.m_nEvents;
    CAnswer answers[kSeats];
    char acks[kSeats][kAckBytes + 1];
    unsigned waiting = 0;
    for (int s = 0; s < kSeats; ++s)
        if (seats >> s & 1u) {
            Begin(s, answers[s], acks[s], kAckBytes, starting);
            waiting |= Send(s, lines[s], answers[s]);
        }
    Await(waiting, answers, lines);
    return !m_record.HasFault() && !m_bStopped;
}

// Asks one seat; `reply` (size + 1 bytes) holds its answer afterwards, and `tookMs` how long it took.
bool CMatchTable::CGame::Ask(int seat, const char* question, char* reply, int size, int& tookMs) {
    ++m_table.m_nEvents;
    CAnswer answers[kSeats];
    const char* lines[kSeats] = {question, question, question};
    Begin(seat, answers[seat], reply, size, false);
    Await(Send(seat, question, answers[seat]), answers, lines);
    tookMs = RoundedMs(answers[seat].m_nTookNs);
    return !m_record.HasFault() && !m_bStopped;
}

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
    return Tell(7u, lines);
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
        if (!Relay(turn, play))
            return false;
    }
    return true;
}

unsigned CMatchTable::CGame::FaultySeats() const {
    unsigned seats = 0;
    for (int i = 0; i < m_record.FaultCount(); ++i)
        seats |= 1u << m_record.FaultAt(i).m_nSeat;
    return seats;
}

// A seat that fails a line after the last card or the last pass (its relay, GAME OVER) changes nothing of
// a game the cards have decided, and a record holds no fault after the game's end: the game stands as
// played, and the engine is ended and started afresh for its next game, as a faulty one is, without a
// charge. The table says so in TakeLateFaults().
void CMatchTable::CGame::ForgiveLateFaults() {
    for (int i = 0; i < m_record.FaultCount(); ++i) {
        const CRecordFault& fault = m_record.FaultAt(i);
        m_links[fault.m_nSeat]->m_bBroken = true;
        m_table.m_vLateFaults.push_back("engine " + fault.m_strEngine + " at " + SeatName(fault.m_nSeat) +
                                        ", " + FaultKindName(fault.m_nKind) + ": " + fault.m_strDetail);
    }
    m_record.m_fault = CRecordFault();
    m_record.m_vMoreFaults.clear();
}

GameResult CMatchTable::CGame::Play() {
    BeginRecord(m_setup, m_record);
    m_deal.Deal(m_setup.m_pDeal, FirstBidder(m_setup.m_nDeal));

    if (StartDeal() && Auction()) {
        m_record.m_nDeclarer = m_deal.Declarer();
        m_record.m_nBid = m_deal.HighBid();
        char line[kLeftoverLineBytes];
        FormatLeftoverLine(line, sizeof line, m_record.m_nDeclarer, m_deal.Leftover());
        if (TellAll(line) && PlayCards())
            TellAll(kLineGameOver);
        else if (m_deal.Phase() == kPhaseOver && !m_bStopped)
            // A seat failed the last card's relay: the others still hear that the game is over.
            TellAll(kLineGameOver, 7u & ~FaultySeats());
    }
    if (m_bStopped || (m_record.HasFault() && Stopped()))
        return kGameStopped;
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

void CMatchTable::EndEngine(int index) {
    const auto it = m_links.find(index);
    if (it == m_links.end())
        return;
    it->second->End();
    m_links.erase(it);
}

CSeatLink* CMatchTable::Link(const CSeatEngine& engine, int seat) {
    std::unique_ptr<CSeatLink>& link = m_links[engine.m_nIndex];
    if (!link)
        link = std::make_unique<CSeatLink>(engine, m_settings);
    if (link->LostBetweenGames())
        link->End();
    if (link->Running())
        return link.get();
    const EngineStart result = link->Start();
    if (result == kEngineStarted)
        return link.get();
    if (engine.m_pSeatServer != nullptr)
        m_strStartError = "cannot start remote engine " + engine.m_strName + ": " +
                          RemoteStartProblem(result, engine.m_pSeatServer->IsConnected(engine.m_strName));
    else
        m_strStartError = "cannot start engine " + engine.m_strName + " (" + engine.m_command.m_strProgram +
                          "): " + StartProblem(result, engine.m_command, engine.m_command.m_strProgram);
    m_nStartFailedSeat = seat;
    m_links.erase(engine.m_nIndex);
    return nullptr;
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
        if ((links[s] = Link(setup.m_aSeats[s], s)) == nullptr)
            return kGameNoEngine;
    for (int s = 0; s < kSeats; ++s)
        links[s]->Mark("game " + std::to_string(setup.m_nGame) + " begins: set " +
                       std::to_string(setup.m_nSet) + ", deal " + std::to_string(setup.m_nDeal) +
                       ", seating " + std::to_string(setup.m_nSeating) + "; " + setup.m_aSeats[s].m_strName +
                       " plays " + SeatName(s));
    CGame game(*this, setup, links, record);
    return game.Play();
}
