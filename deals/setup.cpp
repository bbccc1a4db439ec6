// Match setup: the options, the engine start and the loading of the deal set.
#include "referee/karvelondlg.h"

#include <fstream>

void CKarvelonDlg::OnTrainingMode() {
    const CMatchOptions options = RunOptionsDialog();
    if (options.strEnginePath.isEmpty())
        return;
    m_nTopScore = options.nTopScore;
    m_nAdvance = options.nAdvance;
    m_nEngineSeat = options.nEngineSeat;
    m_nTotalRounds = options.nTotalRounds;
    m_nTotalGames = options.nTotalGames;
    m_nRound = options.nRound;
    m_nGame = options.nGame;

    ReleaseEngine();
    m_pEngine = new CEnginePipe(options.strEnginePath, this);

    std::ifstream file("cards.dat");
    if (!file.is_open()) {
        ReleaseEngine();
        return;
    }
    // A short or damaged file leaves the entries from the first unreadable one on as they were.
    for (auto& deal : m_aDeals)
        for (int& code : deal) {
            int value;
            if (!(file >> value))
                return;
            code = value;
        }
}
