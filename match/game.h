// One game at a table: the table's own part, shared by the table and the game loop.
#pragma once

#include "match/clock.h"
#include "match/exchange.h"
#include "match/seatlink.h"
#include "match/table.h"
#include "rules/deal.h"

class CMatchTable::CGame {
public:
    CGame(CMatchTable& table, const CGameSetup& setup, CSeatLink** links, CGameRecord& record);

    GameResult Play();

private:
    // Every seat in `seats` is sent its line before any acknowledgement is awaited, so one table event
    // costs about one round trip; every seat that fails the exchange is charged.
    bool Tell(unsigned seats, const char* const* lines, bool starting = false);
    bool TellAll(const char* line, unsigned seats = kAllSeats, bool starting = false) {
        const char* lines[kSeats] = {line, line, line};
        return Tell(seats, lines, starting);
    }
    // Asks one seat; `reply` (size + 1 bytes) holds its answer afterwards, and `tookMs` how long it took.
    bool Ask(int seat, const char* question, char* reply, int size, int& tookMs);
    // What the exchange found for each seat in `seats`: faults for the seats that failed it.
    void Judge(unsigned seats, const char* const* lines, const CSeatAnswer* answers);
    // The engine's output or input is gone at `line`: it ended (and how), or it closed one of its pipes.
    void Ended(int seat, const char* line, const CSeatAnswer& answer);

    bool StartDeal();
    bool Auction();
    bool PlayCards();
    bool Relay(int seat, const int* play);
    // A seat that fails a line after the last card or the last pass changes nothing of a game the cards
    // have decided: the game stands as played, and the engine is started afresh without a charge.
    void ForgiveLateFaults();

    void Emit(CTableEvent& event) const;
    void EmitStep(int kind, int seat, int bid, const int* cards, int ms) const;
    bool Stopped() const {
        return m_table.m_settings.m_pStop != nullptr && m_table.m_settings.m_pStop->load();
    }

    CMatchTable& m_table;
    const CGameSetup& m_setup;
    CSeatLink** m_links;
    CGameRecord& m_record;
    CSeatClock m_aClocks[kSeats];
    CExchange m_exchange;
    bool m_bStopped = false;
    unsigned m_nStartFailures = 0; // the seats whose engines failed before their first answer
    CDeal m_deal;
};
