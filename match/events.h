// The event stream of a match: what every table does, as it does it. The tables (and the runner, for a
// game it records unplayed) tell each event to one sink; the record writer, the progress display, the
// events file (--events) and live views are its consumers. Events of one game come in order from one
// table's thread; a sink is told from every table's thread at once and keeps itself in order.
#pragma once

#include "record/record.h"

#include <QtGlobal>

#include <string>
#include <vector>

struct CGameSetup;

enum TableEventKind : int {
    kEventGameStart, // a game begins at a table: m_pSetup
    kEventLine,      // a line was sent to m_nSeat's engine: m_strText
    kEventAnswer,    // m_nSeat's engine answered: m_strText, m_nMs from the line written
    kEventBid,       // m_nSeat bid m_nBid, after m_nMs
    kEventPlay,      // m_nSeat played m_aCards (all -1: passed), after m_nMs
    kEventFault,     // a fault of the game's record: m_pFault
    kEventLateFault, // m_strText: what an engine failed after the game was decided, which charges nobody
    kEventGameEnd,   // the game is over: m_pRecord, or stopped without a record (m_bStopped); the seats
                     // whose engines failed before their first answer (m_nStartFailures), with the last
                     // lines of their standard error (m_pErrorLines, by seat)
};

struct CTableEvent {
    int m_nKind = kEventGameStart;
    int m_nTable = 0; // 0 for a game recorded unplayed, which no table plays
    int m_nGame = 0;
    qint64 m_nAtMs = 0; // since the run began
    int m_nSeat = -1;
    int m_nBid = -1;
    int m_nMs = 0;
    int m_aCards[kRowSlots];
    std::string m_strText;
    const CGameSetup* m_pSetup = nullptr;
    const CRecordFault* m_pFault = nullptr;
    const CGameRecord* m_pRecord = nullptr;
    bool m_bStopped = false;
    unsigned m_nStartFailures = 0; // a mask of seats
    const std::vector<std::string>* m_pErrorLines = nullptr;
};

class CTableEvents {
public:
    virtual ~CTableEvents() = default;
    virtual void OnEvent(const CTableEvent& event) = 0;
    // Whether the sink wants every line and answer (kEventLine, kEventAnswer), which a table otherwise
    // need not make into events.
    virtual bool WantsLines() const { return false; }
};

// An event as the events file writes it: one JSON object on a line, ended by "\n".
std::string FormatEventLine(const CTableEvent& event);

// Tells `sink` of a game recorded without being played at a table (m_nTable 0): its start, the faults of
// its `record` and its end.
void TellUnplayedGame(CTableEvents& sink, const CGameSetup& setup, const CGameRecord& record, qint64 atMs);
