// Validation of the engine's plays: the engine's play row against its hand and the play to beat.
#include "referee/karvelondlg.h"

CPlayToBeat CKarvelonDlg::PlayState() const {
    CPlayToBeat state;
    state.m_nLastType = m_nLastType;
    state.m_nLastCount = m_nLastCount;
    state.m_nLastKey = m_nLastKey;
    state.m_nPassCount = m_nPassCount;
    state.m_nBombs = m_nBombs;
    state.m_nRockets = m_nRockets;
    return state;
}

void CKarvelonDlg::SetPlayState(const CPlayToBeat& state) {
    m_nLastType = state.m_nLastType;
    m_nLastCount = state.m_nLastCount;
    m_nLastKey = state.m_nLastKey;
    m_nPassCount = state.m_nPassCount;
    m_nBombs = state.m_nBombs;
    m_nRockets = state.m_nRockets;
}

int CKarvelonDlg::ValidateEnginePlay(int openingFlag) {
    CPlayToBeat state = PlayState();
    const int code = ValidatePlay(m_aPlay[m_nEngineSeat], m_aHand[m_nEngineSeat], openingFlag, state);
    SetPlayState(state);
    return code;
}

void CKarvelonDlg::RemoveEnginePlay() { RemovePlayedCards(m_aPlay[m_nEngineSeat], m_aHand[m_nEngineSeat]); }
