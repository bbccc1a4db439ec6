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

CMatchOptions CKarvelonDlg::MatchOptions() const {
    CMatchOptions options;
    options.strEnginePath = m_strEnginePath;
    options.nEngineSeat = m_nEngineSeat;
    options.nTotalRounds = m_nTotalRounds;
    options.nTotalGames = m_nTotalGames;
    options.nAdvance = m_nAdvance;
    options.nTopScore = m_nTopScore;
    options.nGame = m_nGame;
    options.nRound = m_nRound;
    return options;
}

// A running engine is told to exit before the new one starts, and the new one hears the version line
// first, like every engine.
void CKarvelonDlg::StartEngine(const QString& enginePath) {
    EndMatch();
    m_strEnginePath = enginePath;
    m_bHandshakePending = 1;
    m_pEngine = std::make_unique<CEnginePipe>(enginePath, this);
}

// The interrupted deal is not scored and nothing more of it is sent. The match keeps its deal set and
// score; the options dialog offers its values with the next deal, which a new engine starts at once.
// Cancelled, or with 局数 past 总局数, the match is over as after its last deal.
void CKarvelonDlg::GiveUpEngine() {
    const int nextGame = m_nGame + 1;
    m_pEngine->Terminate();
    EndMatch();
    CMatchOptions options = MatchOptions();
    options.nGame = nextGame;
    for (;;) {
        options = RunOptionsDialog(options);
        if (options.strEnginePath.isEmpty()) {
            m_nGame = nextGame;
            return;
        }
        if (options.nGame > options.nTotalGames) {
            m_nGame = options.nGame;
            m_nTotalGames = options.nTotalGames;
            return;
        }
        // Numbers the deal set cannot hold are refused, and the dialog offers what was entered again.
        if (TakeOverOptions(options))
            break;
    }
    StartEngine(options.strEnginePath);
    StartDeal();
}

// A new setup drops the running match with its engine and its deal; the operator confirms that first.
// An engine that could not be started runs no match: its link is there, but nothing would be lost.
bool CKarvelonDlg::ConfirmDropMatch() {
    return m_pEngine == nullptr || m_pEngine->StartResult() != kEngineStarted ||
           AskQuestion(kTextAskDropMatch) == IDOK;
}

void CKarvelonDlg::OnTrainingMode() {
    if (!ConfirmDropMatch())
        return;
    const CMatchOptions options = RunOptionsDialog(CMatchOptions());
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
    if (!ConfirmDropMatch())
        return;
    int key = 0;
    const CMatchOptions options = RunOptionsDialog(CMatchOptions());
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
