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

struct Speed {
    const char* label;
    int msPerStep;
};
const Speed kSpeeds[] = {{"1 step in 2 s", 2000},
                         {"1 step a second", 1000},
                         {"2 steps a second", 500},
                         {"4 steps a second", 250},
                         {"8 steps a second", 125}};
constexpr int kDefaultSpeed = 2;

} // namespace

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
    m_pChart = new CTotalsChart;
    m_pTabs->addTab(m_pChart, QStringLiteral("Running totals"));
    m_pChart->m_onGameChosen = [this](int game) {
        ShowGame(game);
        m_pTabs->setCurrentIndex(0);
    };

    auto* splitter = new QSplitter;
    splitter->addWidget(MakeListPane());
    splitter->addWidget(m_pTabs);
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
    for (const auto& [key, handler] : keys) {
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, this, handler);
    }
    connect(&m_timerPlay, &QTimer::timeout, this, &CViewerWindow::OnTick);
    m_timerPlay.setInterval(kSpeeds[kDefaultSpeed].msPerStep);
    UpdateControls();
}

CViewerWindow::~CViewerWindow() { m_pModel->SetGames(nullptr); }

QWidget* CViewerWindow::MakeListPane() {
    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* filters = new QHBoxLayout;
    m_pEngine = new QComboBox;
    m_pEngine->addItem(QStringLiteral("All engines"));
    m_pFaultsOnly = new QCheckBox(QStringLiteral("Faults only"));
    filters->addWidget(new QLabel(QStringLiteral("Engine:")));
    filters->addWidget(m_pEngine, 1);
    filters->addWidget(m_pFaultsOnly);
    layout->addLayout(filters);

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

    connect(m_pList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    ShowGame(m_pFilter->mapToSource(current).row());
            });
    connect(m_pEngine, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_pFilter->SetEngine(index <= 0 ? QString() : m_pEngine->itemText(index)); });
    connect(m_pFaultsOnly, &QCheckBox::toggled, this, [this](bool on) { m_pFilter->SetFaultsOnly(on); });
    return pane;
}

QWidget* CViewerWindow::MakeTablePage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pTable = new CRecordTable;
    layout->addWidget(m_pTable, 0, Qt::AlignLeft | Qt::AlignTop);

    auto* controls = new QHBoxLayout;
    controls->setContentsMargins(4, 0, 4, 4);
    const std::pair<const char*, void (CViewerWindow::*)()> buttons[] = {
        {"|◀ First", &CViewerWindow::OnFirst},
        {"◀ Back", &CViewerWindow::OnBack},
        {"Forward ▶", &CViewerWindow::OnForward},
        {"Last ▶|", &CViewerWindow::OnLast}};
    for (const auto& [text, handler] : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(text));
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

bool CViewerWindow::OpenRecord(const QString& path) {
    m_timerPlay.stop();
    m_pModel->SetGames(nullptr);
    m_record = ReadMatchRecord(path);
    m_nGame = -1;
    m_vSteps.clear();
    m_nStep = 0;
    m_pModel->SetGames(&m_record.m_vGames);
    m_pChart->SetGames(&m_record.m_vGames);
    m_pEngine->blockSignals(true);
    m_pEngine->clear();
    m_pEngine->addItem(QStringLiteral("All engines"));
    m_pEngine->addItems(m_pChart->Engines());
    m_pEngine->blockSignals(false);
    m_pFilter->SetEngine(QString());
    setWindowTitle(QStringLiteral("%1 — karvelon-view").arg(QDir::toNativeSeparators(path)));
    m_pNotice->setText(Notice());
    m_pNotice->setStyleSheet(m_record.m_strStop.isEmpty() ? QString() : QStringLiteral("color: #b00000"));
    m_pTable->ShowStep(nullptr, nullptr, 0);
    if (m_pFilter->rowCount() > 0)
        m_pList->setCurrentIndex(m_pFilter->index(0, 0));
    UpdateControls();
    return m_record.m_bOpened;
}

QString CViewerWindow::Notice() const {
    if (!m_record.m_bOpened)
        return QStringLiteral("Cannot read %1: %2").arg(m_record.m_strPath, m_record.m_strStop);
    const QString games = QStringLiteral("%1 games from %2")
                              .arg(m_record.m_vGames.size())
                              .arg(QFileInfo(m_record.m_strPath).fileName());
    if (m_record.m_nStopLine == 0)
        return games;
    return QStringLiteral("%1; the record stops at line %2: %3")
        .arg(games)
        .arg(m_record.m_nStopLine)
        .arg(m_record.m_strStop);
}

const CGameRecord* CViewerWindow::CurrentGame() const {
    return m_nGame >= 0 && m_nGame < static_cast<int>(m_record.m_vGames.size()) ? &m_record.m_vGames[m_nGame]
                                                                                : nullptr;
}

void CViewerWindow::ShowGame(int game) {
    if (game < 0 || game >= static_cast<int>(m_record.m_vGames.size()))
        return;
    m_timerPlay.stop();
    m_nGame = game;
    std::string why;
    // The reader has replayed every game it kept, so this replay holds.
    ReplayGame(m_record.m_vGames[game], m_vSteps, why);
    const QModelIndex row = m_pFilter->mapFromSource(m_pModel->index(game, 0));
    if (row.isValid() && m_pList->currentIndex().row() != row.row())
        m_pList->setCurrentIndex(row);
    m_nStep = -1;
    StepTo(0);
}

void CViewerWindow::StepTo(int step) {
    if (m_vSteps.empty())
        return;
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
    if (m_nStep >= StepCount() - 1) {
        m_timerPlay.stop();
        UpdateControls();
    }
}

void CViewerWindow::UpdateControls() {
    const int steps = StepCount();
    m_pSlider->blockSignals(true);
    m_pSlider->setRange(0, std::max(0, steps - 1));
    m_pSlider->setValue(m_nStep);
    m_pSlider->blockSignals(false);
    m_pSlider->setEnabled(steps > 1);
    m_pStepLabel->setText(steps == 0 ? QString()
                                     : QStringLiteral("Step %1 of %2").arg(m_nStep).arg(steps - 1));
    m_pPlay->setText(m_timerPlay.isActive() ? QStringLiteral("⏸ Pause") : QStringLiteral("▶ Play"));
    m_pPlay->setEnabled(steps > 1);
}

void CViewerWindow::OnOpen() {
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Open a match record"), QString(),
                                     QStringLiteral("Match records (*.jsonl *.json);;All files (*)"));
    if (!path.isEmpty())
        OpenRecord(path);
}

void CViewerWindow::dragEnterEvent(QDragEnterEvent* event) {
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
    if (urls.isEmpty() || !urls.last().isLocalFile())
        return;
    event->acceptProposedAction();
    OpenRecord(urls.last().toLocalFile());
}
