// Card play: remote plays and passes from the seat buttons, the engine's plays asked for, validated and
// applied, and the deal-end check after every play.
#include "referee/karvelondlg.h"
#include "referee/texts.h"

#include <cstdio>

void CKarvelonDlg::ShowValidationError(int code) { ShowMessage(ValidationErrorText(code).c_str()); }

// Remote plays are the operator's to referee and are relayed as entered; only the engine's plays are
// validated. A slip is caught first: no card picked changes nothing, and cards the rules refuse are
// relayed only once the operator confirms them, so an intended faulty play still goes through.
void CKarvelonDlg::OnPlayButton(int id) {
    if (m_pEngine == nullptr) {
        ShowMessage(kTextMatchOver);
        return;
    }
    if (!m_bDealRunning)
        return;
    const int seat = id - IDC_PLAY_FIRST;
    // The picked cards in hand order.
    int play[kRowSlots];
    ClearRow(play);
    for (int i = 0, n = 0; i < kMaxCards; ++i)
        if (m_aPicked[seat][i] == 1)
            play[n++] = m_aHand[seat][i];
    // Relayed, no cards would be a pass to the engine but a play to beat here.
    if (play[0] < 0) {
        ShowMessage(kTextPickCards);
        return;
    }
    const int code = CheckRemotePlay(seat, play);
    if (code != kPlayAccepted) {
        char question[96];
        std::snprintf(question, sizeof question, kTextAskFaultyPlay, code);
        if (AskQuestion(question) != IDOK)
            return;
    }

    if (m_nTurn != m_nEngineSeat)
        HidePassMarks();
    m_deal.RelayPlay(seat, play);
    for (int& pick : m_aPicked[seat])
        pick = 0;
    InvalidateTable();

    FormatPlayLine(m_aPlay[seat], CountCards(m_aPlay[seat]), seat);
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

// The deal model's play to beat, except right after the engine's opening lead: the console applies the
// lead without recording it, but the seats after it must beat it until a play or two passes follow.
// With nothing to beat the seat leads freely.
int CKarvelonDlg::CheckRemotePlay(int seat, const int* play) const {
    return m_deal.CheckRelayedPlay(seat, play, m_nEngineSeat);
}

void CKarvelonDlg::ShowPassMark(int seat) {
    ShowControl((seat == m_nEngineSeat ? IDC_AIPASS_FIRST : IDC_REMOTEPASS_FIRST) + seat, true);
}

void CKarvelonDlg::HidePassMarks() {
    for (int s = 0; s < kSeats; ++s) {
        ShowControl(IDC_AIPASS_FIRST + s, false);
        ShowControl(IDC_REMOTEPASS_FIRST + s, false);
    }
}

void CKarvelonDlg::OnPassButton(int id) {
    if (m_pEngine == nullptr || !m_bDealRunning)
        return;
    const int seat = id - IDC_PASS_FIRST;
    if (m_nTurn != m_nEngineSeat) {
        HidePassMarks();
        InvalidateTable();
    }
    // Two passes in a row give the last player a free lead; a third means that player passed.
    if (m_deal.RelayPass(seat) == kSeats)
        ShowMessage(kTextPassError);
    char line[kPassLineBytes];
    FormatPassLine(seat, line);
    TellEngine(line);
    // The pass shows as the engine's does, where the seat's play lay.
    ShowPassMark(seat);
    m_deal.MoveTurnOn();
    if (m_nTurn != m_nEngineSeat) {
        DrawTable();
        return;
    }
    EnginePlayTurn(false);
}

void CKarvelonDlg::EnginePlayTurn(bool reportUnplayable) {
    const int engine = m_nEngineSeat;
    int none[kRowSlots];
    ClearRow(none);
    m_deal.ShowAnswer(engine, none);
    if (!AskEnginePlay())
        return; // the deal was abandoned with its engine
    const int* play = m_aPlay[engine];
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
        ShowPassMark(engine);
        InvalidateTable();
        if (m_nPassCount == kSeats)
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
    int none[kRowSlots];
    ClearRow(none);
    m_deal.ShowAnswer(engine, none);
    if (!AskEnginePlay())
        return; // the deal was abandoned with its engine
    const int* play = m_aPlay[engine];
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
    // Applied whatever it was, but the lead never becomes the play to beat; a lead held before the play
    // begins it.
    m_deal.LeadAnyway(engine, play);
    if (form != kLeadAfterOwnThree && CheckGameOver() != -1) {
        FinishDeal();
        return;
    }
    m_deal.MoveTurnOn();
    DrawTable();
}
