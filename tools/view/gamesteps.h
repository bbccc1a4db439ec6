// The steps of a recorded game: the deal as dealt, then every bid, every play or pass, and the fault if
// the game ended in one. Each step holds the table as it stands after it, taken from the record's replay
// on the deal model, so stepping back and forth only picks a step.
#pragma once

#include "tools/view/matchrecord.h"

#include <string>
#include <vector>

enum StepKind : int {
    kStepDeal,  // the cards as dealt, before the first bid
    kStepBid,   // a seat bid
    kStepPlay,  // a seat played cards or passed
    kStepFault, // the game stopped: a seat failed to bid or play, or its engine ended
};

struct CGameStep {
    int m_nKind = kStepDeal;
    int m_nSeat = -1;        // who acted; for a fault the seat at fault
    int m_nBid = -1;         // a bid step's bid
    int m_aCards[kRowSlots]; // a play step's cards (all -1 for a pass); a refused play's cards
    // The play it had to beat, and whose it was; seat -1 when the seat led freely.
    int m_aToBeat[kRowSlots];
    int m_nToBeatSeat = -1;

    // The table after the step.
    int m_aHand[kSeats][kRowSlots]; // in hand order
    int m_aPlay[kSeats][kRowSlots]; // each seat's latest play, all -1 for a pass or none yet
    bool m_aPassed[kSeats] = {};    // the seat's latest action in the play was a pass
    int m_aBid[kSeats];             // each seat's bid, -1 while it has not bid
    bool m_bPlayPhase = false;            // the declarer has taken the leftover cards
    int m_nHighBid = -1;
    int m_nDeclarer = -1;
    int m_nBombs = 0;
    int m_nRockets = 0;
    int m_nDeclarerSpring = kDeclarerSpringStart;
    int m_nDefenderSpring = kDefenderSpringStart;
    int m_nTurn = -1;     // the seat to act next; -1 once the game is over
    bool m_bOver = false; // the deal is over: a hand ran out, all bids were 0, or a fault
    bool m_bVoid = false; // three zero bids
    int m_nOutSeat = -1;  // the seat whose hand ran out
};

// Replays `game` into its steps. False, with the reason, when the record does not hold together (see
// ReplayRecord).
bool ReplayGame(const CGameRecord& game, std::vector<CGameStep>& steps, std::string& why);

// What was wrong in a fault, in the console's words where the console has them: "Error 5" with the
// meaning of the code, "叫分错误，没有叫分", or the timeout or crash as the runner saw it.
std::string FaultText(const CRecordFault& fault);
