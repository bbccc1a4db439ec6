// Games played with the card rules and written as the match runner writes its record: one JSON line per
// game, its keys in the runner's order. A scripted game checks every bid and play as it is made, so the
// records the tests read are ones a real match could have produced.
#pragma once

#include "rules/dealrules.h"
#include "support/cards.h"

#include <QString>

#include <array>
#include <climits>
#include <initializer_list>
#include <string>
#include <vector>

using Engines = std::array<std::string, 3>;

// Deal `deal` (1..9) of the deal set the generator makes from `seed`.
void SeededDeal(unsigned seed, int deal, int* out);

class CScriptedGame {
public:
    CScriptedGame(const int* deal, int dealNumber, const Engines& engines);

    // Where the game stands in the match.
    int m_nGame = 0;
    int m_nGroup = 0;
    int m_nSet = 1;
    int m_nSeating = 0;

    int Turn() const { return m_nTurn; }
    bool Over() const { return m_bOver; }
    const int* Hand(int seat) const { return m_aHand[seat]; }
    int Declarer() const { return m_auction.m_nDeclarer; }
    const CPlayToBeat& State() const { return m_state; }

    // The seat to act bids, plays or passes; a bid or play the rules refuse fails the test.
    void Bid(int bid);
    void Bids(std::initializer_list<int> bids);
    void Play(const Row& cards);
    void Pass() { Play(EmptyRow()); }
    // The auction, or the next `count` plays, by plain rules of thumb: bids from the high cards held, the
    // lowest group or straight to lead, the lowest play that beats, a bomb or the rocket on an opponent.
    void AutoBids();
    void AutoPlays(int count = INT_MAX);

    // The game ends in a fault of the seat to act: a play the rules refuse (returns its validation code),
    // a reply that is no bid, or no answer in time; or in the end of a seat's engine.
    int RefusePlay(const Row& cards, const std::string& reply);
    void RefuseBid(const std::string& reply);
    void TimeOut(const std::string& detail);
    void Crash(int seat, const std::string& detail);

    // The record line, without its line end.
    std::string Line() const;

private:
    void Fault(int seat, const char* kind, const std::string& detail);

    int m_aDeal[kPackSize];
    int m_nDeal;
    Engines m_aEngines;
    int m_aHand[3][kRowSlots];
    std::vector<std::array<int, 2>> m_vBids;
    std::vector<std::pair<int, std::vector<int>>> m_vPlays;
    CAuction m_auction;
    CPlayToBeat m_state;
    int m_nToBeatSeat = -1;
    int m_nDeclarerSpring = kDeclarerSpringStart;
    int m_nDefenderSpring = kDefenderSpringStart;
    int m_nTurn;
    bool m_bPlayPhase = false;
    bool m_bOver = false;
    int m_nOutSeat = -1;
    // The fault, when the game ended in one.
    int m_nFaultSeat = -1;
    std::string m_strFaultKind;
    std::string m_strFaultDetail;
    bool m_bFaultReply = false;
    std::string m_strFaultReply;
    std::vector<int> m_vFaultCards;
};

// A whole pack: West's 17 cards and the leftover 3 as given, South and East the rest in code order.
std::array<int, kPackSize> DealOf(const std::string& west, const std::string& leftover);

// Deal 1 with West bidding 3 and going out before the defenders play once: a straight, a bomb, the
// rocket and three 2s, each but the last passed by both defenders.
CScriptedGame SpringGame(const Engines& engines);

// A small match of alpha, beta and gamma, seated in turn, one line a game: deals of a seeded set played
// out by the sample engine's rules, the spring game, a void deal, and a game ending in each kind of
// fault (a refused play, Error 5; a reply that is no bid; a timeout; a crash). `faultGames` receives the
// index of each fault game, in that order.
std::vector<std::string> SampleMatch(std::vector<int>* faultGames = nullptr);

// The header line (without its line end) of the match whose first set SampleMatch's first twelve games
// are: alpha, beta and gamma seated in turn on the deals of seed 11.
std::string SampleHeader();

// A JSON string with its quotes, control characters as \uXXXX.
std::string JsonString(const std::string& text);

// Writes the lines to `path`, each followed by a line end.
void WriteRecord(const QString& path, const std::vector<std::string>& lines);
