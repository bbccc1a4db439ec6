// The viewer's window: the games of a record in a list, the chosen game on the table with its stepping
// controls, and the running totals of the match. A record opens from the command line, the menu, or a
// file dropped on the window. The window watches the record's file: games a running match adds join the
// list without moving the user's place, and with "Follow" on each new game is shown and played.
#pragma once

#include "tools/view/gamelist.h"
#include "tools/view/gamesteps.h"
#include "tools/view/recordtable.h"
#include "tools/view/totalschart.h"

#include <QDateTime>
#include <QMainWindow>
#include <QTimer>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QTabWidget;
class QTableView;

class CViewerWindow : public QMainWindow {
public:
    explicit CViewerWindow(QWidget* parent = nullptr);
    // The game list looks at the record until it is gone; the record goes before the widgets do.
    ~CViewerWindow() override;

    // Reads the record and shows its first game; false when the file could not be read (what was read
    // before a line that is not whole stays open, and the window says where reading stopped).
    bool OpenRecord(const QString& path);
    // Shows game `game` of the record (its index in the file) at its first step.
    void ShowGame(int game);
    void StepTo(int step);

    void OnOpen();
    void OnFirst() { StepTo(0); }
    void OnBack() { StepTo(m_nStep - 1); }
    void OnForward() { StepTo(m_nStep + 1); }
    void OnLast() { StepTo(StepCount() - 1); }
    void OnPlayPause();
    void OnTick();
    // Looks whether the record's file has grown (or appeared, or been replaced) and reads what is new.
    void OnWatch();
    void SetFollow(bool follow);
    bool Following() const;

    const CMatchRecord& Record() const { return m_record; }
    const CGameRecord* CurrentGame() const;
    const std::vector<CGameStep>& Steps() const { return m_vSteps; }
    int Step() const { return m_nStep; }
    int StepCount() const { return static_cast<int>(m_vSteps.size()); }
    bool Playing() const { return m_timerPlay.isActive(); }
    // Following a record whose file is not there yet: a match about to write it.
    bool WaitingForRecord() const;
    QString Notice() const;

    CRecordTable* m_pTable;
    CTotalsChart* m_pChart;
    QTableView* m_pList;
    CGameListModel* m_pModel;
    CGameFilter* m_pFilter;
    QComboBox* m_pEngine;
    QCheckBox* m_pFaultsOnly;
    QCheckBox* m_pFollow;
    QTabWidget* m_pTabs;
    QSlider* m_pSlider;
    QPushButton* m_pPlay;
    QComboBox* m_pSpeed;
    QLabel* m_pStepLabel;
    QLabel* m_pNotice;
    QComboBox* m_pChartView;
    QComboBox* m_pPairA;
    QComboBox* m_pPairB;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QWidget* MakeTablePage();
    QWidget* MakeListPane();
    QWidget* MakeChartPage();
    void UpdateControls();
    // Offers the record's engines in the engine filter and the pair choosers, keeping what is chosen.
    void UpdateEngineLists();
    // The record changed at its end: the first `kept` games are the ones shown before, of `before`.
    void OnGamesChanged(int kept, int before);
    // Shows the newest game of the record and plays it.
    void FollowNewest();
    // The status line: what is shown, where reading stopped (in red), or what is waited for.
    void ShowNotice();

    CMatchRecord m_record;
    int m_nGame = -1; // index in the record of the game shown
    std::vector<CGameStep> m_vSteps;
    int m_nStep = 0;
    QTimer m_timerPlay;
    QTimer m_timerWatch;
    // The file as last seen by the watch; a size of -2 makes the next look read.
    qint64 m_nWatchSize = -2;
    QDateTime m_watchModified;
    bool m_bFollowPending = false; // a game came while the followed one was playing
};
