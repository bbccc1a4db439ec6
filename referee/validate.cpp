// Validation of the engine's plays: the engine's play row against its hand and the play to beat.
#include "referee/karvelondlg.h"

// The validation counts a rocket, an accepted bomb and a pass into the deal, and resets the play to beat
// at the second pass in a row.
int CKarvelonDlg::ValidateEnginePlay(int openingFlag) {
    return m_deal.ValidateCounting(m_nEngineSeat, m_aPlay[m_nEngineSeat], openingFlag);
}
