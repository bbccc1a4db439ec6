// Match setup: the options, the engine start and the loading of the plain or keyed deal set.
#include "deals/dealset.h"
#include "referee/karvelondlg.h"
#include "referee/texts.h"

#include <fstream>

namespace {

constexpr char kPlainDealsFile[] = "cards.dat";
constexpr char kKeyedDealsFile[] = "cards.keys";

} // namespace

// The deal set holds nine deals: a match runs from deal 局数 to deal 总局数 within them.
bool CKarvelonDlg::TakeOverOptions(const CMatchOptions& options) {
    if (options.nGame < 1 || options.nGame > options.nTotalGames || options.nTotalGames > kDealsPerSet) {
        ShowMessage(kTextBadDealNumbers);
        return false;
    }
    m_nTopScore = options.nTopScore;
    m_nAdvance = options.nAdvance;
    m_nEngineSeat = options.nEngineSeat;
    m_nTotalRounds = options.nTotalRounds;
    m_nTotalGames = options.nTotalGames;
    m_nRound = options.nRound;
    m_nGame = options.nGame;
    return true;
}

// A running engine is told to exit before the new one starts.
void CKarvelonDlg::StartEngine(const QString& enginePath) {
    ReleaseEngine();
    m_pEngine = new CEnginePipe(enginePath, this);
}

void CKarvelonDlg::OnTrainingMode() {
    const CMatchOptions options = RunOptionsDialog();
    if (options.strEnginePath.isEmpty() || !TakeOverOptions(options))
        return;
    StartEngine(options.strEnginePath);

    std::ifstream file;
    if (!OpenDealFile(kPlainDealsFile, file)) {
        ReleaseEngine();
        return;
    }
    ReadPlainDeals(file, m_aDeals);
}

void CKarvelonDlg::OnCompetitionMode() {
    int key = 0;
    const CMatchOptions options = RunOptionsDialog();
    if (options.strEnginePath.isEmpty() || !TakeOverOptions(options))
        return;
    StartEngine(options.strEnginePath);

    std::ifstream file;
    OpenDealFile(kKeyedDealsFile, file);
    // The key is asked for first, whether or not the file opened.
    for (RunKeyDialog(key); key == 0; RunKeyDialog(key))
        ShowMessage(kTextKeyZero);
    if (!file.is_open()) {
        ShowMessage(kTextKeysOpenFailed);
        ReleaseEngine();
        return;
    }
    if (!ReadKeyedDeals(file, key, m_aDeals).m_bDecoded) {
        ShowMessage(kTextWrongKey);
        return;
    }
    ShowMessage(kTextKeysDecoded);
}
