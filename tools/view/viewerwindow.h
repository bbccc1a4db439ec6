// The viewer's window: the games of a record in a list, the chosen game on the table with its stepping
// controls, and the running totals of the match. A record opens from the command line, the menu, or a
// file dropped on the window.
#pragma once

#include "tools/view/gamelist.h"
#include "tools/view/gamesteps.h"
#include "tools/view/recordtable.h"
#include "tools/view/totalschart.h"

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

    const CMatchRecord& Record() const { return m_record; }
    const CGameRecord* CurrentGame() const;
    const std::vector<CGameStep>& Steps() const { return m_vSteps; }
    int Step() const { return m_nStep; }
    int StepCount() const { return static_cast<int>(m_vSteps.size()); }
    bool Playing() const { return m_timerPlay.isActive(); }
    QString Notice() const;

    CRecordTable* m_pTable;
    CTotalsChart* m_pChart;
    QTableView* m_pList;
    CGameListModel* m_pModel;
    CGameFilter* m_pFilter;
    QComboBox* m_pEngine;
    QCheckBox* m_pFaultsOnly;
    QTabWidget* m_pTabs;
    QSlider* m_pSlider;
    QPushButton* m_pPlay;
    QComboBox* m_pSpeed;
    QLabel* m_pStepLabel;
    QLabel* m_pNotice;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QWidget* MakeTablePage();
    QWidget* MakeListPane();
    void UpdateControls();

    CMatchRecord m_record;
    int m_nGame = -1; // index in the record of the game shown
    std::vector<CGameStep> m_vSteps;
    int m_nStep = 0;
    QTimer m_timerPlay;
};
