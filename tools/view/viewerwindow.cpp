// The viewer's window: menu, game list with its filter, table page with the stepping controls, chart.
#include "tools/view/viewerwindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Each entry gives the label shown in the speed box and the play timer's interval in milliseconds,
// which MakeTablePage stores as that item's data.
struct Speed {
    const char* label;
    int msPerStep;
};
// Listed from slowest to fastest. MakeTablePage adds them in this order, so an index into this
// array is also an index into the speed box.
const Speed kSpeeds[] = {{"1 step in 2 s", 2000},
                         {"1 step a second", 1000},
                         {"2 steps a second", 500},
                         {"4 steps a second", 250},
                         {"8 steps a second", 125}};
// Index 2 is the 500 ms entry. The constructor sets the timer's interval from it and MakeTablePage
// selects it in the box, so the two agree before the user changes anything.
constexpr int kDefaultSpeed = 2;
// How often the record's file is looked at for new games: a stat, and a read only when it changed.
constexpr int kWatchMs = 500;

} // namespace

// The order of steps matters. MakeChartPage must run before m_onGameChosen is set, because it
// creates m_pChart. The table page creates the slider, play button and step label, and
// MakeListPane creates the model, filter and check boxes; UpdateControls and later handlers need
// all of them.
CViewerWindow::CViewerWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("karvelon-view"));
    setAcceptDrops(true);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* open = file->addAction(QStringLiteral("&Open record…"), this, &CViewerWindow::OnOpen);
    open->setShortcut(QKeySequence::Open);
    QAction* quit = file->addAction(QStringLiteral("&Quit"), this, &QWidget::close);
    quit->setShortcut(QKeySequence::Quit);

    m_pTabs = new QTabWidget;
    m_pTabs->addTab(MakeTablePage(), QStringLiteral("Table"));
    m_pTabs->addTab(MakeChartPage(), QStringLiteral("Running totals"));
    // Clicking a game on the chart shows it at its first step and switches to the Table tab, which
    // is index 0 because it was added first.
    m_pChart->m_onGameChosen = [this](int game) {
        ShowGame(game);
        m_pTabs->setCurrentIndex(0);
    };

    auto* splitter = new QSplitter;
    splitter->addWidget(MakeListPane());
    splitter->addWidget(m_pTabs);
    // Only the tab side stretches, so extra window width goes to the table and chart while the
    // list keeps its width.
    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);

    m_pNotice = new QLabel;
    statusBar()->addWidget(m_pNotice, 1);

    // The stepping keys work wherever the focus is in the window, the game list included.
    const std::pair<QKeySequence, void (CViewerWindow::*)()> keys[] = {
        {Qt::Key_Home, &CViewerWindow::OnFirst},
        {Qt::Key_Left, &CViewerWindow::OnBack},
        {Qt::Key_Right, &CViewerWindow::OnForward},
        {Qt::Key_End, &CViewerWindow::OnLast},
        {Qt::Key_Space, &CViewerWindow::OnPlayPause}};
    // Each shortcut is parented to the window, so its key works whichever child has focus.
    for (const auto& [key, handler] : keys) {
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, this, handler);
    }
    // The play timer advances one step per interval through OnTick. The watch timer starts here
    // and keeps polling the record's file every kWatchMs for as long as the window lives.
    connect(&m_timerPlay, &QTimer::timeout, this, &CViewerWindow::OnTick);
    m_timerPlay.setInterval(kSpeeds[kDefaultSpeed].msPerStep);
    connect(&m_timerWatch, &QTimer::timeout, this, &CViewerWindow::OnWatch);
    m_timerWatch.start(kWatchMs);
    // No game is loaded yet, so the slider and Play start disabled and the step label is empty.
    UpdateControls();
}

// The member m_record is destroyed before QObject deletes the child model, so the model is
// detached first and never looks at freed games.
CViewerWindow::~CViewerWindow() { m_pModel->SetGames(nullptr); }

QWidget* CViewerWindow::MakeListPane() {
    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* filters = new QHBoxLayout;
    m_pEngine = new QComboBox;
    m_pEngine->addItem(QStringLiteral("All engines"));
    m_pFaultsOnly = new QCheckBox(QStringLiteral("Faults only"));
    m_pFollow = new QCheckBox(QStringLiteral("Follow"));
    m_pFollow->setToolTip(QStringLiteral("Show and play each new game as a running match adds it"));
    filters->addWidget(new QLabel(QStringLiteral("Engine:")));
    filters->addWidget(m_pEngine, 1);
    filters->addWidget(m_pFaultsOnly);
    filters->addWidget(m_pFollow);
    layout->addLayout(filters);

    // The list shows rows of the filter, not of the model. A view row is turned into a record
    // index with mapToSource, and back with mapFromSource.
    m_pModel = new CGameListModel(this);
    m_pFilter = new CGameFilter(this);
    m_pFilter->setSourceModel(m_pModel);
    m_pList = new QTableView;
    m_pList->setModel(m_pFilter);
    m_pList->setSortingEnabled(true);
    m_pList->sortByColumn(CGameListModel::kColGame, Qt::AscendingOrder);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->verticalHeader()->hide();
    m_pList->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_pList->setMinimumWidth(420);
    layout->addWidget(m_pList, 1);

    // The same game again (its row moved as games were added) keeps its step.
    connect(m_pList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // Fires both for user clicks and when rows move after a refresh or a re-sort.
                // Comparing with m_nGame keeps the shown game at its step. It also stops
                // ShowGame's own setCurrentIndex from starting the same game again.
                if (current.isValid() && m_pFilter->mapToSource(current).row() != m_nGame)
                    ShowGame(m_pFilter->mapToSource(current).row());
            });
    // Index 0 is "All engines", and -1 occurs while the box is empty; both pass a null QString.
    // Any other index passes that engine's name.
    connect(m_pEngine, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_pFilter->SetEngine(index <= 0 ? QString() : m_pEngine->itemText(index)); });
    connect(m_pFaultsOnly, &QCheckBox::toggled, this, [this](bool on) { m_pFilter->SetFaultsOnly(on); });
    // Toggling Follow either way drops a pending follow. Turning it on jumps at once to the newest
    // game and plays it.
    connect(m_pFollow, &QCheckBox::toggled, this, [this](bool on) {
        m_bFollowPending = false;
        ShowNotice();
        if (on)
            FollowNewest();
    });
    return pane;
}

QWidget* CViewerWindow::MakeChartPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 4, 0, 0);
    auto* controls = new QHBoxLayout;
    controls->setContentsMargins(4, 0, 4, 0);
    m_pChartView = new QComboBox;
    m_pChartView->addItems({QStringLiteral("Running totals"), QStringLiteral("Mean a game with its 95% band"),
                            QStringLiteral("Paired difference on the same cards")});
    m_pPairA = new QComboBox;
    m_pPairB = new QComboBox;
    controls->addWidget(new QLabel(QStringLiteral("Show:")));
    controls->addWidget(m_pChartView);
    controls->addSpacing(16);
    controls->addWidget(m_pPairA);
    controls->addWidget(new QLabel(QStringLiteral("minus")));
    controls->addWidget(m_pPairB);
    controls->addStretch(1);
    layout->addLayout(controls);
    m_pChart = new CTotalsChart;
    layout->addWidget(m_pChart, 1);

    // Both choosers report both names, so the chart always gets the full pair whichever side
    // changed.
    auto pairChanged = [this] { m_pChart->SetPair(m_pPairA->currentText(), m_pPairB->currentText()); };
    connect(m_pPairA, &QComboBox::currentIndexChanged, this, pairChanged);
    connect(m_pPairB, &QComboBox::currentIndexChanged, this, pairChanged);
    // The view index is passed straight to SetView, which works because the items were added in
    // the order of CTotalsChart's View values. The pair choosers are enabled only for the paired
    // view.
    connect(m_pChartView, &QComboBox::currentIndexChanged, this, [this](int view) {
        m_pChart->SetView(view);
        m_pPairA->setEnabled(view == CTotalsChart::kViewPairs);
        m_pPairB->setEnabled(view == CTotalsChart::kViewPairs);
    });
    // The handler above was connected after the items were added, so it never ran for the initial
    // view 0. The choosers are disabled here by hand to match that view.
    m_pPairA->setEnabled(false);
    m_pPairB->setEnabled(false);
    return page;
}

QWidget* CViewerWindow::MakeTablePage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    // The table keeps its own size at the top left; the stretch added at the end of this method
    // takes the spare height.
    m_pTable = new CRecordTable;
    layout->addWidget(m_pTable, 0, Qt::AlignLeft | Qt::AlignTop);

    auto* controls = new QHBoxLayout;
    controls->setContentsMargins(4, 0, 4, 4);
    // The Play button is inserted at position 2 afterwards, so it sits between Back and Forward.
    const std::pair<const char*, void (CViewerWindow::*)()> buttons[] = {
        {"|◀ First", &CViewerWindow::OnFirst},
        {"◀ Back", &CViewerWindow::OnBack},
        {"Forward ▶", &CViewerWindow::OnForward},
        {"Last ▶|", &CViewerWindow::OnLast}};
    for (const auto& [text, handler] : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(text));
        // The buttons take no focus, so clicking them leaves focus where it was and the stepping
        // keys keep reaching the window's shortcuts.
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this, handler);
        controls->addWidget(button);
    }
    m_pPlay = new QPushButton;
    m_pPlay->setFocusPolicy(Qt::NoFocus);
    connect(m_pPlay, &QPushButton::clicked, this, &CViewerWindow::OnPlayPause);
    controls->insertWidget(2, m_pPlay);

    m_pSlider = new QSlider(Qt::Horizontal);
    m_pSlider->setFocusPolicy(Qt::NoFocus);
    // UpdateControls sets the value with signals blocked, so only user drags arrive here. The
    // check skips a value that is already shown.
    connect(m_pSlider, &QSlider::valueChanged, this, [this](int value) {
        if (value != m_nStep)
            StepTo(value);
    });
    controls->addWidget(m_pSlider, 1);
    m_pStepLabel = new QLabel;
    m_pStepLabel->setMinimumWidth(110);
    controls->addWidget(m_pStepLabel);
    m_pSpeed = new QComboBox;
    m_pSpeed->setFocusPolicy(Qt::NoFocus);
    // Each item's data holds its interval, and the change handler below reads that data rather
    // than indexing kSpeeds.
    for (const Speed& speed : kSpeeds)
        m_pSpeed->addItem(QLatin1String(speed.label), speed.msPerStep);
    m_pSpeed->setCurrentIndex(kDefaultSpeed);
    connect(m_pSpeed, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_timerPlay.setInterval(m_pSpeed->itemData(index).toInt()); });
    controls->addWidget(m_pSpeed);
    layout->addLayout(controls);
    layout->addStretch(1);
    return page;
}

// Playing stops and the model is detached before m_record is replaced, because the model points
// into the old games vector.
bool CViewerWindow::OpenRecord(const QString& path) {
    m_timerPlay.stop();
    m_bFollowPending = false;
    m_pModel->SetGames(nullptr);
    m_record = ReadMatchRecord(path);
    // No file size equals -2, so the next OnWatch always goes on to read.
    m_nWatchSize = -2;
    m_nGame = -1;
    m_vSteps.clear();
    m_nStep = 0;
    m_pModel->SetGames(&m_record.m_vGames);
    m_pChart->SetGames(&m_record.m_vGames);
    // Signals are blocked while clearing so the handlers do not run against half-empty boxes.
    // Otherwise SetPair would get empty names and the engine filter would get index -1.
    for (QComboBox* box : {m_pEngine, m_pPairA, m_pPairB}) {
        box->blockSignals(true);
        box->clear();
        box->blockSignals(false);
    }
    // "All engines" goes back in as item 0 before any engine name, which keeps the index test in
    // the filter handler valid.
    m_pEngine->addItem(QStringLiteral("All engines"));
    // The first two engines to sit at the table are compared until others are chosen: in a gauntlet the
    // first is the candidate.
    UpdateEngineLists();
    // The blocked signals left the filter's engine unchanged, so it is reset here directly.
    m_pFilter->SetEngine(QString());
    setWindowTitle(QStringLiteral("%1 — karvelon-view").arg(QDir::toNativeSeparators(path)));
    ShowNotice();
    m_pTable->ShowStep(nullptr, nullptr, 0);
    // With Follow on, the newest game is shown and played. Otherwise the first row in the list's
    // current sort is selected, and the currentRowChanged handler shows that game.
    if (m_pFollow->isChecked())
        FollowNewest();
    else if (m_pFilter->rowCount() > 0)
        m_pList->setCurrentIndex(m_pFilter->index(0, 0));
    UpdateControls();
    return m_record.m_bOpened;
}

// Each chart engine missing from a box is appended, so existing entries keep their indexes and the
// current choices survive a refresh.
void CViewerWindow::UpdateEngineLists() {
    for (const QString& engine : m_pChart->Engines())
        for (QComboBox* box : {m_pEngine, m_pPairA, m_pPairB})
            if (box->findText(engine) < 0)
                box->addItem(engine);
    // An engine compared with itself says nothing: the second engine, once there is one.
    if (m_pPairB->currentIndex() == m_pPairA->currentIndex() && m_pPairB->count() > 1)
        m_pPairB->setCurrentIndex(m_pPairA->currentIndex() == 1 ? 0 : 1);
}

void CViewerWindow::OnWatch() {
    if (m_record.m_strPath.isEmpty())
        return;
    // Only a regular file is read: opening a FIFO would wait for a writer. A record that is gone for a
    // while keeps its games on show until a file is there again.
    const QFileInfo file(m_record.m_strPath);
    if (!file.isFile())
        return;
    const qint64 size = file.size();
    const QDateTime modified = file.lastModified();
    // Nothing is read unless the size or the modification time differs from the last look.
    if (size == m_nWatchSize && modified == m_watchModified)
        return;
    // The new size and time are stored before reading. A read that stops early is therefore not
    // retried until the file changes again.
    m_nWatchSize = size;
    m_watchModified = modified;
    // kept starts at the current count and is passed by reference. After the call it holds how
    // many earlier games are unchanged, which OnGamesChanged uses.
    const int before = static_cast<int>(m_record.m_vGames.size());
    int kept = before;
    const int growth = ReadMoreMatchRecord(m_record, kept);
    // OpenRecord resets the watch size to -2. Restoring the values just seen stops the next tick
    // from reading the same file a second time.
    if (growth == kRecordReplaced) {
        // Another file under the name (a new run, or one that appeared): read it afresh.
        const QString path = m_record.m_strPath;
        OpenRecord(path);
        m_nWatchSize = size;
        m_watchModified = modified;
    } else if (growth == kRecordGrew) {
        OnGamesChanged(kept, before);
    }
}

void CViewerWindow::OnGamesChanged(int kept, int before) {
    const int games = static_cast<int>(m_record.m_vGames.size());
    // The game shown stood on a last line that was taken back and not read again.
    if (m_nGame >= games) {
        m_timerPlay.stop();
        m_nGame = -1;
        m_vSteps.clear();
        m_nStep = 0;
    }
    // The game in the top visible row is noted before Refresh reorders the rows.
    const QModelIndex top = m_pList->indexAt(QPoint(0, 0));
    const int topGame = top.isValid() ? m_pFilter->mapToSource(top).row() : -1;
    m_pModel->Refresh(kept);
    m_pChart->SetGames(&m_record.m_vGames);
    UpdateEngineLists();
    ShowNotice();
    // The games moved in memory as they grew: the table is shown the same step of the same game again.
    m_pTable->ShowStep(CurrentGame(), m_vSteps.empty() ? nullptr : &m_vSteps, m_nStep);
    // This applies only when the count grew. If a game is still playing, the new one waits until
    // OnTick sees the end.
    if (m_pFollow->isChecked() && games > before) {
        if (Playing())
            m_bFollowPending = true;
        else
            FollowNewest();
    } else if (topGame >= 0 && topGame < kept) {
        // Rows added above the first one in sight (the list sorted newest first) do not push it away.
        const QModelIndex row = m_pFilter->mapFromSource(m_pModel->index(topGame, 0));
        if (row.isValid())
            m_pList->scrollTo(row, QAbstractItemView::PositionAtTop);
    }
    UpdateControls();
}

void CViewerWindow::SetFollow(bool follow) { m_pFollow->setChecked(follow); }

bool CViewerWindow::Following() const { return m_pFollow->isChecked(); }

// The newest game is the last record index. It is played only when it has more than one step;
// otherwise it just stays shown.
void CViewerWindow::FollowNewest() {
    m_bFollowPending = false;
    if (m_record.m_vGames.empty())
        return;
    ShowGame(static_cast<int>(m_record.m_vGames.size()) - 1);
    if (StepCount() > 1) {
        m_timerPlay.start();
        UpdateControls();
    }
}

// All four conditions hold only when following a path whose file does not exist and which has not
// been opened.
bool CViewerWindow::WaitingForRecord() const {
    return !m_record.m_bOpened && !m_record.m_strPath.isEmpty() && m_pFollow->isChecked() &&
           !QFileInfo::exists(m_record.m_strPath);
}

// Waiting takes precedence over a read failure, and a read failure over the game count.
QString CViewerWindow::Notice() const {
    if (WaitingForRecord())
        return QStringLiteral("Waiting for %1 to appear: its games show as the match writes them")
            .arg(QDir::toNativeSeparators(m_record.m_strPath));
    if (!m_record.m_bOpened)
        return QStringLiteral("Cannot read %1: %2").arg(m_record.m_strPath, m_record.m_strStop);
    const QString games = QStringLiteral("%1 games from %2")
                              .arg(m_record.m_vGames.size())
                              .arg(QFileInfo(m_record.m_strPath).fileName());
    // A stop line of 0 means reading did not stop at a line, so only the game count is shown.
    if (m_record.m_nStopLine == 0)
        return games;
    return QStringLiteral("%1; the record stops at line %2: %3")
        .arg(games)
        .arg(m_record.m_nStopLine)
        .arg(m_record.m_strStop);
}

void CViewerWindow::ShowNotice() {
    m_pNotice->setText(Notice());
    // The notice is red whenever a stop message exists, except while waiting for the file.
    const bool fault = !m_record.m_strStop.isEmpty() && !WaitingForRecord();
    m_pNotice->setStyleSheet(fault ? QStringLiteral("color: #b00000") : QString());
}

// Returns null when no game is chosen or the index no longer fits the record.
const CGameRecord* CViewerWindow::CurrentGame() const {
    return m_nGame >= 0 && m_nGame < static_cast<int>(m_record.m_vGames.size()) ? &m_record.m_vGames[m_nGame]
                                                                                : nullptr;
}

// The replay fills m_vSteps. The list row is then selected, and its handler sees m_nGame already
// set, so the game is not restarted.
void CViewerWindow::ShowGame(int game) {
    if (game < 0 || game >= static_cast<int>(m_record.m_vGames.size()))
        return;
    m_timerPlay.stop();
    m_nGame = game;
    std::string why;
    // The reader has replayed every game it kept, so this replay holds.
    ReplayGame(m_record.m_vGames[game], m_vSteps, why);
    const QModelIndex row = m_pFilter->mapFromSource(m_pModel->index(game, 0));
    // A row can be invalid when the filter hides the game; the game is still shown but the
    // selection stays as it was.
    if (row.isValid() && m_pList->currentIndex().row() != row.row())
        m_pList->setCurrentIndex(row);
    // Setting -1 stops StepTo(0) from returning early, so the table always redraws at step 0.
    m_nStep = -1;
    StepTo(0);
}

void CViewerWindow::StepTo(int step) {
    if (m_vSteps.empty())
        return;
    // Example: with 5 steps, StepTo(7) gives 4. OnBack at step 0 asks for -1, which clamps to 0,
    // equals the current step, and returns.
    step = std::clamp(step, 0, StepCount() - 1);
    if (step == m_nStep)
        return;
    m_nStep = step;
    m_pTable->ShowStep(CurrentGame(), &m_vSteps, m_nStep);
    UpdateControls();
}

void CViewerWindow::OnPlayPause() {
    if (m_timerPlay.isActive()) {
        m_timerPlay.stop();
    } else if (!m_vSteps.empty()) {
        // Playing from the end starts the game over.
        if (m_nStep == StepCount() - 1)
            StepTo(0);
        m_timerPlay.start();
    }
    UpdateControls();
}

void CViewerWindow::OnTick() {
    OnForward();
    // Using >= also stops a game that has a single step. Example: with 5 steps, the tick that
    // reaches step 4 stops the timer.
    if (m_nStep >= StepCount() - 1) {
        m_timerPlay.stop();
        UpdateControls();
        // Games that came while this one played: on to the newest.
        if (m_bFollowPending && m_pFollow->isChecked())
            FollowNewest();
    }
}

void CViewerWindow::UpdateControls() {
    const int steps = StepCount();
    // The value is set with signals blocked so the slider does not call StepTo back. With no steps
    // the range stays 0 to 0.
    m_pSlider->blockSignals(true);
    m_pSlider->setRange(0, std::max(0, steps - 1));
    m_pSlider->setValue(m_nStep);
    m_pSlider->blockSignals(false);
    m_pSlider->setEnabled(steps > 1);
    // Steps are counted from 0, so 5 steps read "Step 0 of 4".
    m_pStepLabel->setText(steps == 0 ? QString()
                                     : QStringLiteral("Step %1 of %2").arg(m_nStep).arg(steps - 1));
    m_pPlay->setText(m_timerPlay.isActive() ? QStringLiteral("⏸ Pause") : QStringLiteral("▶ Play"));
    m_pPlay->setEnabled(steps > 1);
}

void CViewerWindow::OnOpen() {
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Open a match record"), QString(),
                                     QStringLiteral("Match records (*.jsonl *.json);;All files (*)"));
    // A cancelled dialog returns an empty path, and the current record stays open.
    if (!path.isEmpty())
        OpenRecord(path);
}

void CViewerWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Any drag carrying URLs is accepted here; dropEvent decides whether it is a local file.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CViewerWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

// As the console's path field does, of several files dropped the last one counts.
void CViewerWindow::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    // When the last URL is not a local file the drop is ignored without accepting it, even if
    // earlier URLs are local.
    if (urls.isEmpty() || !urls.last().isLocalFile())
        return;
    event->acceptProposedAction();
    OpenRecord(urls.last().toLocalFile());
}
