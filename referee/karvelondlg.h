// The main window of the referee console and the whole state of a match.
//
// CKarvelonDlg is one class holding the match as plain members; every handler of every subsystem is a
// member function working on them directly. The deal in progress is the deal model every front end steps
// (rules/deal.h): the members that describe it name its parts, so the window shows and the handlers read
// one state, and each handler takes its decisions from the model's steps. A member that applies a rule of
// the game is a thin call into the library that owns the rule (rules/, engine/, deals/). The members are
// defined under referee/ (state, deal, auction, play, scoring, validation, protocol, setup) and ui/
// (window, table, seat controls), a file per portion of the class.
#pragma once

#include "deals/dealset.h"
#include "engine/enginepipe.h"
#include "protocol/lines.h"
#include "rules/deal.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QIcon>
#include <QImage>
#include <QString>

#include <climits>
#include <memory>

class CLogList;
struct CTablePicture;

// Control ids of the main window; a seat's controls follow from the first id of their kind.
enum ControlId : int {
    IDC_BID_FIRST = 1010,        // 1010 + 4 * seat + bid
    IDC_PLAY_FIRST = 1022,       // "出牌", 1022 + seat
    IDC_PASS_FIRST = 1025,       // "PASS", 1025 + seat
    IDC_LOG = 1030,              // the log list
    IDC_AIPASS_FIRST = 1034,     // "AI PASS" label, 1034 + seat
    IDC_COUNTDOWN = 1041,        // the countdown while the engine is asked
    IDC_REMOTEPASS_FIRST = 1050, // "PASS" label of a remote seat, 1050 + seat, where its "AI PASS" would be
};

// The seven values of the options dialog, with its defaults; an empty engine path means the dialog was
// not confirmed.
struct CMatchOptions {
    QString strEnginePath;
    int nEngineSeat = 1;
    int nTotalRounds = kDefaultTotalRounds;
    int nTotalGames = kDefaultTotalGames;
    int nAdvance = kDefaultAdvance;
    int nTopScore = kDefaultTopScore;
    int nGame = 1;
    int nRound = kDefaultRound;
};

// Results of the modal dialogs.
enum DialogResult : int { IDOK = 1, IDCANCEL = 2 };

class CKarvelonDlg : public QDialog, public CLinkOwner {
    Q_OBJECT

public:
    explicit CKarvelonDlg(QWidget* parent = nullptr);
    ~CKarvelonDlg() override;

    // ---- Match state, in declaration order -------------------------------------------------------
    CDeal m_deal;  // the deal in progress, which the members below name; only its steps change it
    QIcon m_hIcon; // the window's icon
    const int& m_nLastType = m_deal.ToBeat().m_nLastType;   // hand type of the play to beat; -1: none
    const int& m_nLastKey = m_deal.ToBeat().m_nLastKey;     // key rank of the play to beat; -1: none
    const int& m_nLastCount = m_deal.ToBeat().m_nLastCount; // cards of the play to beat; 0: none
    const int& m_nPassCount = m_deal.ToBeat().m_nPassCount; // passes since the last play that was not a pass
    int m_nEngineError = 0; // result 0..6 of the latest validation of an engine play
    int m_bOpeningDone = 0; // 0 until an engine play has been validated in this deal
    int m_nScore = 0;       // the engine's score summed over the match ("选手分数")
    const int& m_nBombs = m_deal.ToBeat().m_nBombs;     // bombs played in this deal ("炸弹数")
    const int& m_nRockets = m_deal.ToBeat().m_nRockets; // 1 once a rocket has been played ("火箭数")
    const int& m_nDeclarerSpring =
        m_deal.DeclarerSpring(); // 2 at deal start, -1 a declarer play ("地主被春天")
    const int& m_nDefenderSpring =
        m_deal.DefenderSpring();          // 1 at deal start, -1 a defender play ("农民被春天")
    const int& m_nBidder = m_deal.Turn(); // seat whose turn it is to bid: in the auction, the seat to act
    int m_bHandshakePending = 1;          // 1 until the running engine has been sent the version line
    const int& m_nTurn = m_deal.Turn();   // seat to act next
    const int& m_nBids = m_deal.Auction().m_nBids;         // bids counted in this deal's auction
    const int& m_nZeroBids = m_deal.Auction().m_nZeroBids; // zero bids in this deal's auction
    const int& m_nDeclarer =
        m_deal.Auction().m_nDeclarer; // highest bidder so far, then the declarer; -1: none
    const int& m_nHighBid =
        m_deal.Auction().m_nHighBid;            // highest bid so far, then the deal's bid ("叫牌分数")
    std::unique_ptr<CEnginePipe> m_pEngine;     // the running engine and its pipes; null when none runs
    char m_szLeftover[kLeftoverLineBytes] = {}; // the outgoing engine lines are built in these buffers
    char m_szInfo[kInfoLineBytes] = {};
    char m_szPlay[kPlayLineBytes] = {};
    char m_szDeal[kDealLineBytes] = {};
    char m_szBid[kBidLineBytes] = {};
    int m_nEngineSeat = 1;                    // seat played by the engine (options "方位")
    int m_nTopScore = kDefaultTopScore;       // options "最高分", only reported to the engine
    int m_nAdvance = kDefaultAdvance;         // options "晋级", only reported to the engine
    int m_nTotalRounds = kDefaultTotalRounds; // options "总轮数", only reported to the engine
    int m_nRound = kDefaultRound;             // options "轮数", only reported to the engine
    int m_nGame = 1;                          // number of the current deal, 1-based (options "局数")
    int m_nTotalGames = kDefaultTotalGames;   // number of the last deal of the match (options "总局数")
    int m_aDeals[kDealsPerSet][kPackSize];    // the deal set: West's 17, South's 17, East's 17, 3 leftover
    const int (&m_aHand)[kSeats][kRowSlots] = m_deal.Hands(); // the cards each seat holds, in hand order
    const int (&m_aPlay)[kSeats][kRowSlots] =
        m_deal.Plays();                    // each seat's latest play; all -1: a pass or none
    CLogList* m_listLog = nullptr;         // the visible log of engine lines (control 1030)
    int m_aPicked[kSeats][kMaxCards] = {}; // 1 where card i of seat s's hand is picked with the mouse
    // 0 while dealing and bidding, 1 from the hand-over to the deal end: the deal model's play phase, read
    // like the flag it is and never written.
    struct CPlayPhase {
        const CDeal& deal;
        operator int() const { return deal.InPlayPhase() ? 1 : 0; }
    } m_bPlayPhase{m_deal};
    int m_nCountdown = 0;        // tenths of a second left while waiting for the engine
    int m_bFirstDealPending = 1; // 1 until the first deal of this run is dealt: its INFO reports round 1
    int m_bDealRunning = 0;  // 1 from the dealing of a deal until it is over: only then do seat controls act
    QString m_strEnginePath; // the running engine's program, offered again when it is given up
    int m_bAwaitingAck = 0;  // 1 while an acknowledgement is awaited; m_ackWait times it
    QElapsedTimer m_ackWait;

    // ---- Seams: everything that would stop a test goes through these -----------------------------
    // A modal message with one OK button; `text` is one of the console's fixed UTF-8 texts.
    void ShowMessage(const char* text) override;
    // A modal question with 确定 and 取消: IDOK for 确定, IDCANCEL for 取消 or closing it.
    virtual int AskQuestion(const char* text);
    // The options dialog, opened with `initial`; its values as the operator left them.
    virtual CMatchOptions RunOptionsDialog(const CMatchOptions& initial);
    // The timeout prompt: IDOK for 确定, IDCANCEL for 取消 or closing it.
    virtual int RunTipDialog();
    // The key dialog, showing `nKey`; 确定 stores the typed key there, closing it otherwise leaves it.
    virtual int RunKeyDialog(int& nKey);
    // Lets time pass while the window keeps painting.
    virtual void Pause(int ms);
    // The time in seconds since 1970, which seeds the deal generator.
    virtual std::uint32_t TimeSeed();
    // Waits at most `ms` for the engine's output (returning early when it arrives), painting meanwhile.
    virtual void WaitForEngine(int ms);
    // How long an engine may take to acknowledge a line.
    int AckTimeoutMs() override;
    // The log list and painting during waits, for the engine link.
    void AddLogEntry(const char* text) override;
    void KeepPainting() override;

    // ---- Engine protocol (referee/protocol.cpp) --------------------------------------------------
    void FormatInfoLine();
    void FormatDealLine(const int* cards, int seat);
    void FormatPlayLine(const int* cards, int count, int seat);
    void FormatLeftoverLine(int seat, const int* cards);
    void FormatBidLine(int seat, int bid);
    static void FormatPassLine(int seat, char* line);
    // An informational line: sent, then its acknowledgement read, with the countdown while it takes time.
    void TellEngine(const char* line);
    // The countdown of an acknowledgement awaited: the time it has left, as a question's countdown shows.
    void ShowAckCountdown();
    // The engine's bid; kBidGivenUp when the operator gave the engine up instead.
    int AskEngineBid();
    static constexpr int kBidGivenUp = INT_MIN; // no byte of a reply gives this
    // 1 when the engine's play is in its play row; 0 when the operator gave the engine up instead.
    int AskEnginePlay();

    // ---- Deal sets and match setup (referee/generate.cpp, referee/setup.cpp) -------------------------
    void OnGenerateDeals();
    void OnTrainingMode();
    void OnCompetitionMode();
    // True when no match runs (no engine, or one that could not be started), or the operator agrees to
    // drop the one that does.
    bool ConfirmDropMatch();
    // Takes the seven options values over, unless the deal numbers do not fit the nine-deal set.
    bool TakeOverOptions(const CMatchOptions& options);
    // The values of the running match, as the options dialog shows them.
    CMatchOptions MatchOptions() const;
    // A new engine for a new match, or for the match going on; the old match's engine is released.
    void StartEngine(const QString& enginePath);
    // The operator gave the running engine up in the timeout prompt: it is ended, its deal is abandoned,
    // and the match goes on at the next deal with the engine the options dialog names, or is over.
    void GiveUpEngine();
    // The match is over, or another replaces it: its engine is released and nothing of its last deal
    // stays live on the table.
    void EndMatch();

    // ---- Validation of the engine's plays (referee/validate.cpp) --------------------------------
    int ValidateEnginePlay(int openingFlag);

    // ---- Deal start and next deal (referee/deal.cpp) ----------------------------------------------
    void OnStartDeal();
    void StartDeal();
    void DealHands();
    void OnNextDeal();
    void FinishDeal();
    // The deal on the table is over: its seat buttons are hidden and act no more.
    void EndDeal();

    // ---- Bidding (referee/bidding.cpp) -----------------------------------------------------------
    void OnBidButton(int id);
    // The engine's bid at the deal start (it bids first) and after a remote seat's bid.
    void EngineBidTurnAtDealStart();
    void EngineBidTurnAfterBid();
    // The end of the auction, once the deal has given the declarer the leftover cards: the engine is told
    // who took which. Play begins at once unless the engine's opening lead comes first (an engine bid of 3
    // right after a remote bid).
    void HandOver(bool playPhaseNow);

    // ---- Card play (referee/play.cpp) -------------------------------------------------------------
    void OnPlayButton(int id);
    void OnPassButton(int id);
    // The engine's turn in the middle of a deal; an unplayable answer is reported after a remote play.
    void EnginePlayTurn(bool reportUnplayable);
    // How the engine came to lead as declarer.
    enum LeadForm : int {
        kLeadAfterOwnThreeAtStart, // it bid 3 first at the deal start
        kLeadAfterRemoteBid,       // a remote seat's bid ended the auction
        kLeadAfterOwnThree,        // it bid 3 right after a remote bid
        kLeadAfterOwnBid,          // its own bid of 0, 1 or 2 ended the auction
    };
    void EngineOpeningLead(LeadForm form);
    void ClearPicks();
    void ShowValidationError(int code);
    // The validation code a remote seat's `play` would get now; nothing changes.
    int CheckRemotePlay(int seat, const int* play) const;
    // The seat's pass label: "AI PASS" on the engine's seat, "PASS" on a remote seat's. A remote seat's
    // button hides them all.
    void ShowPassMark(int seat);
    void HidePassMarks();

    // ---- Scoring and timeout penalties (referee/scoring.cpp) -----------------------------------
    int CheckGameOver();
    void OnWestBidTimeout();
    void OnSouthTimeout();
    void OnEastTimeout();
    void OnWestPlayTimeout();
    // A 错误超时 menu command: `seat`'s bid or play timeout, booked once the operator confirms it.
    void OnTimeoutCommand(int seat, bool play);

    // ---- Window (ui/mainwindow.cpp), table (ui/tableview.cpp), seat controls (ui/seatcontrols.cpp) --
    // The control with this id, and the two things done to controls by id.
    QWidget* Control(int id) const;
    void ShowControl(int id, bool show);
    void SetControlText(int id, const char* text);
    // Composes the whole table in the back buffer and shows it.
    void DrawTable();
    // What the table shows of the match state.
    CTablePicture TablePicture() const;
    // Shows the seat buttons due in the current phase and seat, hides the others.
    void UpdateButtons();
    void HideSeatButtons();
    // A mouse button released at (x, y) of the table: the left one picks a card, the right one un-picks.
    void OnLButtonUp(int x, int y);
    void OnRButtonUp(int x, int y);
    // Asks for the table to be shown again, controls over it.
    void InvalidateTable();
    // The pick flag of the card a click at (x, y) falls on; or none.
    int* PickFlagAt(int x, int y);
    void SetPickFlag(int* flag, int value);

    QImage m_imgTable;           // the back buffer: the latest composed table
    QWidget* m_pTable = nullptr; // the table area, which shows m_imgTable under the controls
    QWidget* m_pMenu = nullptr;  // the menu bar above it

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateControls();
    // Asks the engine a question and waits for one reply of at most `size` bytes, with the countdown and
    // the timeout prompt; 1 when a reply was taken, 0 when the operator gave the engine up (the match has
    // then gone on without it, so the caller's deal is over).
    int AskEngine(const char* question, char* reply, int size);
    // The old link, if any, is told "Exit\n" and released.
    void ReleaseEngine();
};
