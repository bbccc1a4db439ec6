// Events as JSON Lines.
#include "match/events.h"

#include "match/table.h"

namespace {

// Named by TableEventKind, so the order must match the enum's: game_start is kind 0 and game_end
// kind 7. A kind added without a name here would be read past the end of the array.
const char* const kEventNames[] = {"game_start", "line",  "answer",     "bid",
                                   "play",       "fault", "late_fault", "game_end"};

std::string Quoted(const std::string& text) { return "\"" + JsonEscape(text) + "\""; }

// Writes `count` ints as a JSON array. For example, {3, 17} with count 2 gives "[3,17]", and count
// 0 gives "[]".
std::string Codes(const int* codes, int count) {
    std::string out = "[";
    for (int i = 0; i < count; ++i)
        out += (i > 0 ? "," : "") + std::to_string(codes[i]);
    return out + "]";
}

// Counts the cards of a row up to its first negative slot or kRowSlots. A pass, all -1, counts 0
// and so is written as "cards":[].
int CardsBefore(const int* row) {
    int n = 0;
    while (n < kRowSlots && row[n] >= 0)
        ++n;
    return n;
}

} // namespace

// The event is reused for each kind, and m_nTable stays 0. Each pointer a kind used is cleared
// before the next kind, so game_end carries only the record. The faults are told in the record's
// own order.
void TellUnplayedGame(CTableEvents& sink, const CGameSetup& setup, const CGameRecord& record, qint64 atMs) {
    CTableEvent event;
    event.m_nGame = setup.m_nGame;
    event.m_nAtMs = atMs;
    event.m_nKind = kEventGameStart;
    event.m_pSetup = &setup;
    sink.OnEvent(event);
    event.m_pSetup = nullptr;
    for (int i = 0; i < record.FaultCount(); ++i) {
        event.m_nKind = kEventFault;
        event.m_nSeat = record.FaultAt(i).m_nSeat;
        event.m_pFault = &record.FaultAt(i);
        sink.OnEvent(event);
    }
    event.m_nKind = kEventGameEnd;
    // With seat -1, game_end's line has no "seat" key, since that key is written only for seat 0
    // and up.
    event.m_nSeat = -1;
    event.m_pFault = nullptr;
    event.m_pRecord = &record;
    sink.OnEvent(event);
}

// Writes the fields every event has, then those of its kind. Each kind reads only the pointer it
// sets: game_start its setup, fault its fault, and game_end its record unless the game was
// stopped.
std::string FormatEventLine(const CTableEvent& event) {
    std::string line = "{\"event\":\"" + std::string(kEventNames[event.m_nKind]) +
                       "\",\"at_ms\":" + std::to_string(event.m_nAtMs) +
                       ",\"table\":" + std::to_string(event.m_nTable) +
                       ",\"game\":" + std::to_string(event.m_nGame);
    if (event.m_nSeat >= 0)
        line += ",\"seat\":" + std::to_string(event.m_nSeat);
    switch (event.m_nKind) {
    case kEventGameStart: {
        const CGameSetup& setup = *event.m_pSetup;
        line += ",\"group\":" + std::to_string(setup.m_nGroup) + ",\"set\":" + std::to_string(setup.m_nSet) +
                ",\"deal\":" + std::to_string(setup.m_nDeal) +
                ",\"seating\":" + std::to_string(setup.m_nSeating) + ",\"engines\":[";
        for (int s = 0; s < kSeats; ++s)
            line += (s > 0 ? "," : "") + Quoted(setup.m_aSeats[s].m_strName);
        // Every game_start carries the whole deal, kPackSize card codes.
        line += "],\"cards\":" + Codes(setup.m_pDeal, kPackSize);
        break;
    }
    case kEventLine:
    case kEventLateFault:
        line += ",\"text\":" + Quoted(event.m_strText);
        break;
    case kEventAnswer:
        line += ",\"text\":" + Quoted(event.m_strText) + ",\"ms\":" + std::to_string(event.m_nMs);
        break;
    case kEventBid:
        line += ",\"bid\":" + std::to_string(event.m_nBid) + ",\"ms\":" + std::to_string(event.m_nMs);
        break;
    case kEventPlay:
        line += ",\"cards\":" + Codes(event.m_aCards, CardsBefore(event.m_aCards)) +
                ",\"ms\":" + std::to_string(event.m_nMs);
        break;
    case kEventFault: {
        const CRecordFault& fault = *event.m_pFault;
        line += ",\"engine\":" + Quoted(fault.m_strEngine) + ",\"kind\":\"" + FaultKindName(fault.m_nKind) +
                "\",\"detail\":" + Quoted(fault.m_strDetail);
        // The reply is written only when the fault holds one.
        if (fault.m_bReply)
            line += ",\"reply\":" + Quoted(fault.m_strReply);
        // A play fault also names the cards played and the code found for them.
        if (fault.m_nKind == kPlayFault)
            line += ",\"cards\":" + Codes(fault.m_vCards.data(), static_cast<int>(fault.m_vCards.size())) +
                    ",\"code\":" + std::to_string(fault.m_nCode);
        break;
    }
    case kEventGameEnd:
        // A stopped game has no record, so m_pRecord is not read.
        if (event.m_bStopped) {
            line += ",\"stopped\":true";
            break;
        }
        {
            const CGameRecord& record = *event.m_pRecord;
            // The springs go out as a pair, [declarer, defender], and the scores as one number per
            // seat.
            line += ",\"stopped\":false,\"declarer\":" + std::to_string(record.m_nDeclarer) +
                    ",\"bid\":" + std::to_string(record.m_nBid) +
                    ",\"bombs\":" + std::to_string(record.m_nBombs) +
                    ",\"rocket\":" + std::to_string(record.m_nRocket) + ",\"springs\":[" +
                    std::to_string(record.m_nDeclarerSpring) + "," +
                    std::to_string(record.m_nDefenderSpring) +
                    "],\"scores\":" + Codes(record.m_aScores, kSeats);
        }
        break;
    default:
        break;
    }
    return line + "}\n";
}
