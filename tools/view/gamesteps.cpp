// The steps of a recorded game as the viewer shows them, and how it names a fault.
#include "tools/view/gamesteps.h"
#include "rules/texts.h"

#include <cstring>

namespace {

void CopyRow(const int* from, int* to) { std::memcpy(to, from, sizeof(int) * kRowSlots); }

const int kStepOfReplay[] = {kStepDeal, kStepBid, kStepPlay, kStepFault};

} // namespace

bool ReplayGame(const CGameRecord& game, std::vector<CGameStep>& steps, std::string& why) {
    steps.clear();
    CGameStep table;
    const auto visit = [&](const CReplayStep& step, const CDeal& before, const CDeal& after) {
        table.m_nKind = kStepOfReplay[step.m_nKind];
        table.m_nSeat = step.m_nSeat;
        table.m_nBid = step.m_nBid;
        ClearRow(table.m_aCards);
        if (step.m_pCards != nullptr)
            CopyRow(step.m_pCards, table.m_aCards);
        std::memcpy(table.m_aHand, after.m_aHand, sizeof table.m_aHand);
        std::memcpy(table.m_aPlay, after.m_aPlay, sizeof table.m_aPlay);
        std::memcpy(table.m_aBid, after.m_aBid, sizeof table.m_aBid);
        // A play is shown with the play it had to beat, a refused play with the one it failed to beat.
        CopyRow(before.m_aToBeat, table.m_aToBeat);
        table.m_nToBeatSeat = before.m_nToBeatSeat;
        table.m_bPlayPhase = after.Phase() == kPhasePlay || after.Phase() == kPhaseOver;
        table.m_nHighBid = after.m_auction.m_nHighBid;
        table.m_nDeclarer = after.m_auction.m_nDeclarer;
        table.m_nBombs = after.m_toBeat.m_nBombs;
        table.m_nRockets = after.m_toBeat.m_nRockets;
        table.m_nDeclarerSpring = after.m_nDeclarerSpring;
        table.m_nDefenderSpring = after.m_nDefenderSpring;
        table.m_bOver = after.IsOver();
        table.m_bVoid = after.Phase() == kPhaseVoid;
        table.m_nOutSeat = after.m_nOutSeat;
        table.m_nTurn = after.IsOver() ? -1 : after.Turn();
        if (step.m_nKind == kReplayPlay)
            table.m_aPassed[step.m_nSeat] = step.m_pCards[0] < 0;
        if (step.m_nKind == kReplayFault) {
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
    default:
        return std::string();
    }
}
