// Card play: remote plays and passes from the seat buttons, the engine's plays asked for, validated and
// applied, and the deal-end check after every play.
#include "referee/karvelondlg.h"
#include "referee/texts.h"

void CKarvelonDlg::ShowValidationError(int code) { ShowMessage(ValidationErrorText(code).c_str()); }

// Remote plays are relayed and applied as entered; only the engine's plays are validated.
void CKarvelonDlg::OnPlayButton(int id) {
    if (m_pEngine == nullptr) {
        ShowMessage(kTextMatchOver);
        return;
    }
    if (!m_bDealRunning)
        return;
    const int seat = id - IDC_PLAY_FIRST;
    if (m_nTurn != m_nEngineSeat)
        for (int s = 0; s < kSeats; ++s)
            ShowControl(IDC_AIPASS_FIRST + s, false);

    // The picked cards in hand order.
    int* play = m_aPlay[seat];
    ClearRow(play);
    for (int i = 0, n = 0; i < kMaxCards; ++i)
        if (m_aPicked[seat][i] == 1)
            play[n++] = m_aHand[seat][i];
    m_deal.RelayPlay(seat, play);
    for (int& pick : m_aPicked[seat])
        pick = 0;
    InvalidateTable();

    FormatPlayLine(play, CountCards(play), seat);
    TellEngine(m_szPlay);
    m_deal.MoveTurnOn();
    if (CheckGameOver() != -1) {
        FinishDeal();
        return;
    }
    if (m_nTurn != m_nEngineSeat) {
        DrawTable();
        return;
    }
    EnginePlayTurn(true);
}

void CKarvelonDlg::OnPassButton(int id) {
    if (m_pEngine == nullptr || !m_bDealRunning)
        return;
    const int seat = id - IDC_PASS_FIRST;
    if (m_nTurn != m_nEngineSeat) {
        for (int s = 0; s < kSeats; ++s)
            ShowControl(IDC_AIPASS_FIRST + s, false);
        InvalidateTable();
    }
    // Two passes in a row give the last player a free lead; a third means that player passed.
    if (m_deal.RelayPass(seat) == 3)
        ShowMessage(kTextPassError);
    char line[kPassLineBytes];
    FormatPassLine(seat, line);
    TellEngine(line);
    m_deal.MoveTurnOn();
    if (m_nTurn != m_nEngineSeat) {
        DrawTable();
        return;
    }
    EnginePlayTurn(false);
}

void CKarvelonDlg::EnginePlayTurn(bool reportUnplayable) {
    const int engine = m_nEngineSeat;
    int* play = m_aPlay[engine];
    ClearRow(play);
    SortHandOrder(m_aHand[engine]);
    if (!AskEnginePlay())
        return; // the deal was abandoned with its engine
    // An answer that is no play at all leaves the turn with the engine; the operator goes on through
    // the menu.
    if (ClassifyHand(play) == kIllegal) {
        if (reportUnplayable)
            ShowMessage(kTextBadEngineLead);
        DrawTable();
        return;
    }
    m_nEngineError = ValidateEnginePlay(1);
    m_bOpeningDone = 1;
    if (m_nEngineError != 0)
        ShowValidationError(m_nEngineError);

    // A refused play is applied all the same.
    if (play[0] < 0) {
        ShowControl(IDC_AIPASS_FIRST + engine, true);
        InvalidateTable();
        if (m_nPassCount == 3)
            ShowMessage(kTextPassError);
        m_deal.MoveTurnOn();
        DrawTable();
        return;
    }
    m_deal.PlayAnyway(engine, play);
    if (CheckGameOver() != -1) {
        FinishDeal();
        return;
    }
    m_deal.MoveTurnOn();
    DrawTable();
}

void CKarvelonDlg::EngineOpeningLead(LeadForm form) {
    const int engine = m_nEngineSeat;
    int* play = m_aPlay[engine];
    SortHandOrder(m_aHand[engine]);
    ClearRow(play);
    if (!AskEnginePlay())
        return; // the deal was abandoned with its engine
    const bool playable = ClassifyHand(play) != kIllegal;
    if (!playable) {
        switch (form) {
        case kLeadAfterOwnThreeAtStart:
            OnNextDeal(); // the deal is dropped unscored
            return;
        case kLeadAfterRemoteBid:
        case kLeadAfterOwnBid:
            m_deal.MoveTurnOn();
            DrawTable();
            return;
        case kLeadAfterOwnThree:
            break; // not validated, but played: the spring falls and the cards leave the hand
        }
    }
    if (playable) {
        // The lead is free and must not be a pass; it is not compared with a play to beat.
        m_nEngineError = ValidateEnginePlay(m_bOpeningDone);
        m_bOpeningDone = 1;
        if (m_nEngineError != 0)
            ShowValidationError(m_nEngineError);
    }
    // Applied whatever it was, but the lead never becomes the play to beat.
    m_deal.LeadAnyway(engine, play);
    if (form != kLeadAfterOwnThree && CheckGameOver() != -1) {
        FinishDeal();
        return;
    }
    m_deal.MoveTurnOn();
    if (form == kLeadAfterOwnThree)
        m_bPlayPhase = 1;
    DrawTable();
}
