// The main window: its menu and controls placed as the window template gives them, controls addressed
// by id, and the modal boxes it shows.
#include "engine/messages.h"
#include "referee/karvelondlg.h"
#include "referee/texts.h"
#include "ui/cardfaces.h"
#include "ui/dialogs.h"
#include "ui/loglist.h"
#include "ui/tableview.h"

#include <QCoreApplication>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>

namespace {

enum ControlKind { kButton, kLabel, kCountdown, kList };

struct ControlTemplate {
    int id;
    ControlKind kind;
    const char* text;
    int x, y, width, height; // dialog units
};

const ControlTemplate kControls[] = {
    {1010, kButton, "0", 203, 121, 24, 20},     {1011, kButton, "1", 203, 145, 24, 21},
    {1012, kButton, "2", 203, 174, 24, 22},     {1013, kButton, "3", 203, 200, 24, 24},
    {1014, kButton, "0", 283, 319, 22, 22},     {1015, kButton, "1", 310, 319, 21, 22},
    {1016, kButton, "2", 335, 319, 21, 22},     {1017, kButton, "3", 361, 319, 21, 21},
    {1018, kButton, "0", 442, 121, 25, 20},     {1019, kButton, "1", 442, 146, 25, 19},
    {1020, kButton, "2", 443, 174, 24, 21},     {1021, kButton, "3", 443, 200, 24, 23},
    {1022, kButton, "出牌", 134, 145, 57, 20},  {1023, kButton, "出牌", 272, 289, 58, 22},
    {1024, kButton, "出牌", 483, 146, 56, 20},  {1025, kButton, "PASS", 133, 170, 58, 20},
    {1026, kButton, "PASS", 337, 289, 59, 21},  {1027, kButton, "PASS", 483, 170, 56, 20},
    {1034, kLabel, "AI PASS", 84, 20, 98, 93},  {1035, kLabel, "AI PASS", 271, 329, 126, 70},
    {1036, kLabel, "AI PASS", 492, 19, 92, 99}, {1041, kCountdown, "15", 307, 29, 48, 21},
    {1030, kList, "", 227, 72, 215, 104},
};

// "隶书" where it is installed, else the closest brush-style CJK font Debian has, else any CJK font.
QFont LabelFont(int points) {
    QFont font;
    font.setFamilies({QStringLiteral("隶书"), QStringLiteral("LiSu"), QStringLiteral("AR PL UKai CN"),
                      QStringLiteral("AR PL UKai TW"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPointSize(points);
    return font;
}

// Red glyphs straight on the table, nothing behind them; clicks go through to the table. The text breaks
// between its words where the label is too narrow for it on one line.
class CPassLabel : public QLabel {
public:
    CPassLabel(const QString& text, const QFont& font, QWidget* parent) : QLabel(text, parent) {
        setAlignment(Qt::AlignCenter);
        setWordWrap(true);
        setFont(font);
        setStyleSheet(QStringLiteral("color: rgb(255, 0, 0); background: transparent;"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
};

// The countdown's digits stand on an opaque patch of the text background colour, so they stay readable
// over a card; the rest of the label lets the table show through.
class CCountdownLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect digits = fontMetrics().boundingRect(contentsRect(), Qt::AlignCenter, text());
        painter.fillRect(digits, palette().color(QPalette::Base));
        painter.setPen(QColor(255, 0, 0));
        painter.drawText(contentsRect(), Qt::AlignCenter, text());
    }
};

} // namespace

void CKarvelonDlg::CreateControls() {
    setWindowTitle(QStringLiteral("Karvelon 2015-04-06A版"));
    m_hIcon = Faces().AppIcon();
    setWindowIcon(m_hIcon);

    auto* menu = new QMenuBar(this);
    QMenu* mode = menu->addMenu(QStringLiteral("博弈模式"));
    mode->addAction(QStringLiteral("训练模式"), this, [this] { OnTrainingMode(); });
    mode->addAction(QStringLiteral("比赛模式"), this, [this] { OnCompetitionMode(); });
    QMenu* deal = menu->addMenu(QStringLiteral("牌局设定"));
    deal->addAction(QStringLiteral("开始牌局"), this, [this] { OnStartDeal(); });
    deal->addAction(QStringLiteral("下一牌局"), this, [this] { OnNextDeal(); });
    QMenu* timeout = menu->addMenu(QStringLiteral("错误超时"));
    timeout->addAction(QStringLiteral("西家（左）叫牌超时"), this, [this] { OnTimeoutCommand(0, false); });
    timeout->addAction(QStringLiteral("南家（下）叫牌超时"), this, [this] { OnTimeoutCommand(1, false); });
    timeout->addAction(QStringLiteral("东家（右）叫牌超时"), this, [this] { OnTimeoutCommand(2, false); });
    timeout->addAction(QStringLiteral("西家（左）出牌超时"), this, [this] { OnTimeoutCommand(0, true); });
    timeout->addAction(QStringLiteral("南家（下）出牌超时"), this, [this] { OnTimeoutCommand(1, true); });
    timeout->addAction(QStringLiteral("东家（右）出牌超时"), this, [this] { OnTimeoutCommand(2, true); });
    QMenu* deals = menu->addMenu(QStringLiteral("牌套数据"));
    deals->addAction(QStringLiteral("随机产生"), this, [this] { OnGenerateDeals(); });
    QMenu* contact = menu->addMenu(QStringLiteral("联系我们"));
    contact->addAction(QStringLiteral("referee@karvelon.org"));
    menu->setObjectName(QStringLiteral("130"));

    // The window opens at the size of the table and may grow, maximised too; the table grows with it.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    m_pMenu = menu;
    const int menuHeight = menu->sizeHint().height();
    menu->setGeometry(0, 0, CTableView::kWidth, menuHeight);
    auto* table = new CTableView(this, this);
    table->setGeometry(0, menuHeight, CTableView::kWidth, CTableView::kHeight);
    // A click on the table takes the keyboard focus there, as does hiding a focused seat button.
    table->setFocusPolicy(Qt::ClickFocus);
    m_pTable = table;
    setMinimumSize(CTableView::kWidth, menuHeight + CTableView::kHeight);
    resize(minimumSize());

    const QFont labelFont = LabelFont(36);
    const QFont countdownFont = LabelFont(24);
    for (const ControlTemplate& t : kControls) {
        const QString text = QString::fromUtf8(t.text);
        const QRect place(Pixels(t.x), Pixels(t.y), Pixels(t.width), Pixels(t.height));
        QWidget* control = nullptr;
        if (t.kind == kButton) {
            auto* button = new QPushButton(text, table);
            button->setAutoDefault(false);
            button->setStyleSheet(
                QStringLiteral("QPushButton { background: rgb(240, 240, 240); border: 2px inset "
                               "rgb(128, 128, 128); } QPushButton:pressed { background: "
                               "rgb(200, 200, 200); }"));
            const int id = t.id;
            if (id < IDC_PLAY_FIRST)
                connect(button, &QPushButton::clicked, this, [this, id] { OnBidButton(id); });
            else if (id < IDC_PASS_FIRST)
                connect(button, &QPushButton::clicked, this, [this, id] { OnPlayButton(id); });
            else
                connect(button, &QPushButton::clicked, this, [this, id] { OnPassButton(id); });
            control = button;
        } else if (t.kind == kList) {
            m_listLog = new CLogList(table);
            control = m_listLog;
        } else if (t.kind == kLabel) {
            control = new CPassLabel(text, labelFont, table);
            // A remote seat's pass shows in the same place and the same way.
            const int seat = t.id - IDC_AIPASS_FIRST;
            auto* remote = new CPassLabel(QString::fromUtf8(kTextRemotePass), labelFont, table);
            remote->setObjectName(QString::number(IDC_REMOTEPASS_FIRST + seat));
            table->PlaceControl(remote, place);
            remote->setVisible(false);
        } else {
            auto* label = new CCountdownLabel(text, table);
            label->setAlignment(Qt::AlignCenter);
            label->setFont(countdownFont);
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            control = label;
        }
        control->setObjectName(QString::number(t.id));
        table->PlaceControl(control, place, t.kind == kList);
        // Seat buttons and labels start hidden; the seat controls show what is due.
        control->setVisible(t.kind == kList);
    }
    move(0, 0);
    DrawTable();
}

QWidget* CKarvelonDlg::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }

// A seat button hidden while it has the keyboard focus leaves the focus on the table, not on whatever
// control would come next.
void CKarvelonDlg::ShowControl(int id, bool show) {
    QWidget* control = Control(id);
    if (control == nullptr)
        return;
    if (!show && control->hasFocus() && m_pTable != nullptr)
        m_pTable->setFocus();
    control->setVisible(show);
}

void CKarvelonDlg::SetControlText(int id, const char* text) {
    if (auto* label = qobject_cast<QLabel*>(Control(id)))
        label->setText(QString::fromUtf8(text));
    else if (auto* button = qobject_cast<QPushButton*>(Control(id)))
        button->setText(QString::fromUtf8(text));
}

// The newest line is selected and in view as soon as it has passed.
void CKarvelonDlg::AddLogEntry(const char* text) { m_listLog->AddLine(QString::fromUtf8(text)); }

void CKarvelonDlg::KeepPainting() {
    if (m_bAwaitingAck)
        ShowAckCountdown();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void CKarvelonDlg::ShowMessage(const char* text) { ShowMessageBox(this, QString::fromUtf8(text)); }

int CKarvelonDlg::AskQuestion(const char* text) {
    return ShowQuestionBox(this, QString::fromUtf8(text)) ? IDOK : IDCANCEL;
}

// The menu keeps its height; the table takes the rest of the window.
void CKarvelonDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (m_pMenu == nullptr || m_pTable == nullptr)
        return;
    const int menuHeight = m_pMenu->height();
    m_pMenu->setGeometry(0, 0, width(), menuHeight);
    m_pTable->setGeometry(0, menuHeight, width(), height() - menuHeight);
}

int CKarvelonDlg::RunTipDialog() {
    CTipDlg tip(this);
    return tip.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

CMatchOptions CKarvelonDlg::RunOptionsDialog(const CMatchOptions& initial) {
    CPathDlg dlg(this);
    dlg.ShowValues(initial);
    dlg.exec();
    CMatchOptions options;
    options.strEnginePath = dlg.m_strEnginePath;
    options.nEngineSeat = dlg.m_nEngineSeat;
    options.nTotalRounds = dlg.m_nTotalRounds;
    options.nTotalGames = dlg.m_nTotalGames;
    options.nAdvance = dlg.m_nAdvance;
    options.nTopScore = dlg.m_nTopScore;
    options.nGame = dlg.m_nGame;
    options.nRound = dlg.m_nRound;
    return options;
}

int CKarvelonDlg::RunKeyDialog(int& nKey) {
    MarchMode dlg(this);
    dlg.m_nKey = nKey;
    const int result = dlg.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    if (result == IDOK)
        nKey = dlg.m_nKey;
    return result;
}

// Enter presses the focused push button. On the table, where the seat buttons are, it does nothing, so
// Enter after a seat button's press never ends a match. Elsewhere Esc, Enter and the close box end the
// program, also in the middle of a deal.
void CKarvelonDlg::keyPressEvent(QKeyEvent* event) {
    if (IsEnterKey(event)) {
        if (!PressFocusedButton(this) && focusWidget() != m_pTable)
            accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
