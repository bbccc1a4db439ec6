// The options, key and timeout dialogs, placed as their templates give them.
#include "ui/dialogs.h"
#include "engine/messages.h"
#include "referee/karvelondlg.h"
#include "referee/texts.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <climits>
#include <cmath>
#include <iterator>
#include <utility>

namespace {

const QString kEnterAnInteger = QStringLiteral("Enter an integer.");

template <typename T> T* Place(T* control, int id, int x, int y, int width, int height) {
    if (id != 0)
        control->setObjectName(QString::number(id));
    control->setGeometry(Pixels(x), Pixels(y), Pixels(width), Pixels(height));
    return control;
}

// A field that is empty or holds no number gives 0, as the options are read without complaint.
int NumberOrZero(const QLineEdit* field) {
    int value = 0;
    return ReadInteger(field->text(), &value) ? value : 0;
}

} // namespace

int Pixels(int dialogUnits) { return static_cast<int>(std::lround(dialogUnits * 1.5)); }

void ShowMessageBox(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), text, QMessageBox::NoButton,
                    parent);
    box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box.exec();
}

bool ShowQuestionBox(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(), text, QMessageBox::NoButton,
                    parent);
    QPushButton* confirm = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    // A slip of the Enter key takes nothing back either.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == confirm;
}

bool ReadInteger(const QString& text, int* value) {
    static const QRegularExpression kInteger(QStringLiteral("^\\s*[+-]?\\d+\\s*$"));
    if (!kInteger.match(text).hasMatch())
        return false;
    bool ok = false;
    const qlonglong number = text.trimmed().toLongLong(&ok);
    if (!ok || number < INT_MIN || number > INT_MAX)
        return false;
    *value = static_cast<int>(number);
    return true;
}

bool IsEnterKey(const QKeyEvent* event) {
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

bool PressFocusedButton(QWidget* window) {
    auto* button = qobject_cast<QPushButton*>(window->focusWidget());
    if (button == nullptr || !button->isVisible() || !button->isEnabled())
        return false;
    button->click();
    return true;
}

CMyEdit::CMyEdit(QWidget* parent) : QLineEdit(parent) { setAcceptDrops(true); }

void CMyEdit::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMyEdit::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMyEdit::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty())
        return;
    setText(urls.last().toLocalFile());
    event->acceptProposedAction();
}

CPathDlg::CPathDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("选项"));
    setFixedSize(Pixels(187), Pixels(127));

    m_editEnginePath = Place(new CMyEdit(this), 1002, 46, 6, 126, 14);
    auto* confirm = Place(new QPushButton(QStringLiteral("确定"), this), 1003, 16, 111, 155, 14);
    auto* open = Place(new QPushButton(QStringLiteral("打开"), this), 1031, 4, 7, 38, 14);
    for (QPushButton* button : {confirm, open})
        button->setAutoDefault(false);
    connect(confirm, &QPushButton::clicked, this, &CPathDlg::OnConfirm);
    connect(open, &QPushButton::clicked, this, &CPathDlg::OnOpen);

    struct Number {
        int id;
        const char* label;
        int labelX, labelY, labelWidth;
        int x, y;
        int value;
    };
    const CMatchOptions defaults;
    const Number numbers[] = {
        {1005, "总轮数:", 14, 97, 28, 46, 94, defaults.nTotalRounds},
        {1006, "总局数:", 14, 80, 28, 46, 77, defaults.nTotalGames},
        {1007, "晋级:", 14, 27, 20, 46, 24, defaults.nAdvance},
        {1008, "最高分:", 14, 62, 28, 46, 59, defaults.nTopScore},
        {1046, "轮数:", 14, 45, 20, 46, 42, defaults.nRound},
        {1047, "局数:", 108, 36, 20, 131, 34, defaults.nGame},
    };
    // Only digits can be typed, so no minus sign either.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), this);
    for (const Number& n : numbers) {
        Place(new QLabel(QString::fromUtf8(n.label), this), 0, n.labelX, n.labelY, n.labelWidth, 8);
        QLineEdit* field = Place(new QLineEdit(QString::number(n.value), this), n.id, n.x, n.y, 40, 14);
        field->setValidator(digits);
    }

    // The seat choice lies inside its frame, below the frame's title; the frame reaches down to just above
    // 确定 so that the three choices fit in it.
    auto* frame = Place(new QGroupBox(QStringLiteral("方位："), this), 0, 110, 50, 60, 58);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(Pixels(18), 0, 0, 0);
    column->setSpacing(0);
    auto* seats = new QButtonGroup(this);
    const char* names[kSeats] = {"西", "南", "东"};
    for (int seat = 0; seat < kSeats; ++seat) {
        auto* radio = new QRadioButton(QString::fromUtf8(names[seat]), frame);
        radio->setObjectName(QString::number(1037 + seat));
        column->addWidget(radio);
        seats->addButton(radio, seat);
        // Clicking sets the seat at once; the buttons are never read back.
        connect(radio, &QRadioButton::clicked, this, [this, seat] { m_nEngineSeat = seat; });
    }
    seats->button(1)->setChecked(true);
    m_nEngineSeat = 1;
    TabToCheckedSeat();

    // Tab follows the order of the dialog's template: the path, 确定, the numbers down the left, 打开,
    // the seat, 轮数 and 局数.
    const int order[] = {1002, 1003, 1005, 1006, 1007, 1008, 1031, 1037, 1038, 1039, 1046, 1047};
    for (int k = 1; k < static_cast<int>(std::size(order)); ++k)
        setTabOrder(findChild<QWidget*>(QString::number(order[k - 1])),
                    findChild<QWidget*>(QString::number(order[k])));
}

void CPathDlg::ShowValues(const CMatchOptions& values) {
    m_editEnginePath->setText(values.strEnginePath);
    const std::pair<int, int> numbers[] = {{1005, values.nTotalRounds}, {1006, values.nTotalGames},
                                           {1007, values.nAdvance},     {1008, values.nTopScore},
                                           {1046, values.nRound},       {1047, values.nGame}};
    for (auto [id, value] : numbers)
        Field(id)->setText(QString::number(value));
    if (auto* radio = findChild<QRadioButton*>(QString::number(1037 + values.nEngineSeat))) {
        radio->setChecked(true);
        m_nEngineSeat = values.nEngineSeat;
        TabToCheckedSeat();
    }
}

// The seat choices are one stop for Tab, at the chosen seat; the arrow keys move between them.
void CPathDlg::TabToCheckedSeat() {
    for (int seat = 0; seat < kSeats; ++seat) {
        auto* radio = findChild<QRadioButton*>(QString::number(1037 + seat));
        radio->setFocusPolicy(radio->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

QLineEdit* CPathDlg::Field(int id) const { return findChild<QLineEdit*>(QString::number(id)); }

// The file dialog opens where the program in the field lies, or where its folder would be.
void CPathDlg::OnOpen() {
    const QString path = m_editEnginePath->text().trimmed();
    m_editEnginePath->setText(ChooseFile(path.isEmpty() ? QString() : QFileInfo(path).absolutePath()));
}

QString CPathDlg::ChooseFile(const QString& folder) {
    return QFileDialog::getOpenFileName(this, QString(), folder);
}

void CPathDlg::ShowMessage(const QString& text) { ShowMessageBox(this, text); }

// A path that names nothing to run would start no engine: the dialog says so and stays open, the path
// not taken.
void CPathDlg::OnConfirm() {
    const QString path = m_editEnginePath->text();
    const QFileInfo program(path);
    if (path.isEmpty() || !program.isFile() || !program.isExecutable()) {
        m_strEnginePath.clear();
        ShowMessage(path.isEmpty() ? QString::fromUtf8(kTextNoEnginePath)
                                   : QString::fromUtf8(kTextEngineNotRunnable) + path);
        m_editEnginePath->setFocus();
        return;
    }
    m_strEnginePath = path;
    m_nAdvance = NumberOrZero(Field(1007));
    m_nTotalGames = NumberOrZero(Field(1006));
    m_nTotalRounds = NumberOrZero(Field(1005));
    m_nTopScore = NumberOrZero(Field(1008));
    m_nRound = NumberOrZero(Field(1046));
    m_nGame = NumberOrZero(Field(1047));
    // 局数 and 轮数 must be whole numbers; the dialog stays open on the field that is not.
    for (int id : {1047, 1046}) {
        int value = 0;
        if (!ReadInteger(Field(id)->text(), &value)) {
            ShowMessage(kEnterAnInteger);
            Field(id)->setFocus();
            return;
        }
    }
    accept();
}

// Enter on a focused push button presses it. Elsewhere Enter closes the dialog as confirmed but without
// taking the path, so the setup does nothing.
void CPathDlg::keyPressEvent(QKeyEvent* event) {
    if (IsEnterKey(event)) {
        if (!PressFocusedButton(this))
            accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

MarchMode::MarchMode(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("请输入两个密钥"));
    setFixedSize(Pixels(179), Pixels(22));
    Place(new QLabel(QStringLiteral("密钥："), this), 0, 9, 7, 25, 8);
    m_editKey = Place(new QLineEdit(this), 1044, 36, 5, 79, 14);
    // Typed with an audience, the key stays the organiser's.
    m_editKey->setEchoMode(QLineEdit::Password);
    auto* confirm = Place(new QPushButton(QStringLiteral("确定"), this), 1, 127, 5, 50, 14);
    confirm->setDefault(true);
    connect(confirm, &QPushButton::clicked, this, &MarchMode::OnConfirm);
}

int MarchMode::exec() {
    m_editKey->setText(QString::number(m_nKey));
    return QDialog::exec();
}

void MarchMode::OnConfirm() {
    int key = 0;
    const bool isInteger = ReadInteger(m_editKey->text(), &key);
    m_nKey = key;
    if (!isInteger) {
        ShowMessage(kEnterAnInteger);
        m_editKey->setFocus();
        return;
    }
    accept();
}

void MarchMode::ShowMessage(const QString& text) { ShowMessageBox(this, text); }

CTipDlg::CTipDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("提示"));
    setFixedSize(Pixels(211), Pixels(78));
    auto* text = Place(new QLabel(QString::fromUtf8(kTextEngineTimeout), this), 1042, 7, 7, 197, 44);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    auto* confirm = Place(new QPushButton(QStringLiteral("确定"), this), 1, 95, 57, 50, 14);
    auto* cancel = Place(new QPushButton(QStringLiteral("取消"), this), 2, 154, 57, 50, 14);
    confirm->setDefault(true);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}
