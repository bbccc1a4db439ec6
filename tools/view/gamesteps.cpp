// The steps of a recorded game as the viewer shows them, and how it names a fault.
#include "tools/view/gamesteps.h"
#include "rules/texts.h"

#include <cstring>

namespace {

// Copies a whole row of kRowSlots ints, -1 slots included.
void CopyRow(const int* from, int* to) { std::memcpy(to, from, sizeof(int) * kRowSlots); }

// Indexed by step.m_nKind, so its entries must stay in the order of the replay's step kinds.
const int kStepOfReplay[] = {kStepDeal, kStepBid, kStepPlay, kStepFault};

} // namespace

bool ReplayGame(const CGameRecord& game, std::vector<CGameStep>& steps, std::string& why) {
    steps.clear();
    // One step is reused across the visits, so m_aPassed keeps each seat's last value until a
    // later play by that seat changes it.
    CGameStep table;
    const auto visit = [&](const CReplayStep& step, const CDeal& before, const CDeal& after) {
        table.m_nKind = kStepOfReplay[step.m_nKind];
        table.m_nSeat = step.m_nSeat;
        table.m_nBid = step.m_nBid;
        // Cleared first, so deal and bid steps carry no cards.
        ClearRow(table.m_aCards);
        if (step.m_pCards != nullptr)
            CopyRow(step.m_pCards, table.m_aCards);
        std::memcpy(table.m_aHand, after.Hands(), sizeof table.m_aHand);
        std::memcpy(table.m_aPlay, after.Plays(), sizeof table.m_aPlay);
        for (int s = 0; s < kSeats; ++s)
            table.m_aBid[s] = after.BidOf(s);
        // A play is shown with the play it had to beat, a refused play with the one it failed to beat.
        CopyRow(before.ToBeatCards(), table.m_aToBeat);
        table.m_nToBeatSeat = before.ToBeatSeat();
        table.m_bPlayPhase = after.InPlayPhase();
        table.m_nHighBid = after.HighBid();
        table.m_nDeclarer = after.Declarer();
        table.m_nBombs = after.ToBeat().m_nBombs;
        table.m_nRockets = after.ToBeat().m_nRockets;
        table.m_nDeclarerSpring = after.DeclarerSpring();
        table.m_nDefenderSpring = after.DefenderSpring();
        table.m_bOver = after.IsOver();
        table.m_bVoid = after.Phase() == kPhaseVoid;
        table.m_nOutSeat = after.OutSeat();
        table.m_nTurn = after.IsOver() ? -1 : after.Turn();
        if (step.m_nKind == kReplayPlay)
            table.m_aPassed[step.m_nSeat] = step.m_pCards[0] < 0;
        if (step.m_nKind == kReplayFault) {
            // A refused play is drawn as the seat's latest play, a pass when the fault held no
            // cards; any other fault leaves nothing to beat.
            if (game.m_fault.m_nKind == kPlayFault) {
                CopyRow(table.m_aCards, table.m_aPlay[step.m_nSeat]);
                table.m_aPassed[step.m_nSeat] = game.m_fault.m_vCards.empty();
            } else {
                ClearRow(table.m_aToBeat);
                table.m_nToBeatSeat = -1;
            }
            table.m_bOver = true;
            table.m_nTurn = -1;
        }
        // Each step is stored as a copy of the table as it stands now.
        steps.push_back(table);
    };
    return ReplayRecord(game, visit, why);
}

std::string FaultText(const CRecordFault& fault) {
    switch (fault.m_nKind) {
    case kPlayFault:
        return ValidationErrorText(fault.m_nCode) + ": " + ValidationMeaning(fault.m_nCode);
    case kBidFault:
        return kTextBadEngineBid;
    case kTimeoutFault:
        return "Timeout: " + fault.m_strDetail;
    case kCrashFault:
        return "Crash: " + fault.m_strDetail;
    case kWithdrawnFault:
        return "Withdrawn: " + fault.m_strDetail;
    // kNoFault and any unknown kind give an empty text.
    default:
        return std::string();
    }
}
