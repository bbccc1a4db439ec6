// The options, key and timeout dialogs, driven as an operator drives them.
#include "referee/karvelondlg.h"
#include "referee/texts.h"
#include "ui/dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QGroupBox>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>

namespace {

// A program the options dialog takes: it can be run.
const QString kEngine = QStringLiteral(SCRIPT_ENGINE_PATH);

// The options dialog with its two seams scripted: the file chooser answers with `chosen` and
// records how often it ran and where it started, and messages are recorded instead of shown.
class CScriptedPathDlg : public CPathDlg {
public:
    QStringList messages;
    QString chosen;
    int choices = 0;
    // Empty when ChooseFile ran with an empty path field, as OpenStartsInThePathsFolder checks.
    QString folder; // where the file dialog opened

protected:
    // An empty `chosen` acts as a cancelled file dialog: OpenCancelledEmptiesThePath shows the
    // field emptied by it.
    QString ChooseFile(const QString& startFolder) override {
        ++choices;
        folder = startFolder;
        return chosen;
    }
    void ShowMessage(const QString& text) override { messages << text; }
};

// Derived from MarchMode only to record its messages; the key tests read m_editKey, m_nKey and the
// result directly.
class CScriptedKeyDlg : public MarchMode {
public:
    QStringList messages;

protected:
    void ShowMessage(const QString& text) override { messages << text; }
};

// Controls carry their numeric id as object name, so 1003 finds the button named "1003"; with no
// such child the result is null.
QPushButton* Button(QDialog& dlg, int id) { return dlg.findChild<QPushButton*>(QString::number(id)); }

TEST(OptionsDialog, OpensWithItsDefaults) {
    CScriptedPathDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("选项"));
    // From the other tests: 1005 feeds m_nTotalRounds, 1006 m_nTotalGames, 1007 m_nAdvance, 1008
    // m_nTopScore and 1047 m_nGame; each field opens with the text paired with it here.
    const std::pair<int, const char*> defaults[] = {{1005, "4"}, {1046, "1"}, {1047, "1"},
                                                    {1006, "9"}, {1007, "9"}, {1008, "3150"}};
    for (auto [id, text] : defaults)
        EXPECT_EQ(dlg.Field(id)->text(), QString::fromUtf8(text)) << id;
    // The seat radios 1037, 1038 and 1039 stand for seats 0, 1 and 2, so the default seat 1 has
    // 1038 checked.
    EXPECT_TRUE(dlg.findChild<QRadioButton*>("1038")->isChecked());
    EXPECT_EQ(dlg.m_nEngineSeat, 1);
    EXPECT_FALSE(dlg.m_editEnginePath->isReadOnly());
    EXPECT_TRUE(dlg.m_strEnginePath.isEmpty());
}

TEST(OptionsDialog, ConfirmTakesEverything) {
    CScriptedPathDlg dlg;
    dlg.chosen = kEngine;
    // 1031 runs ChooseFile, which puts kEngine in the path field; 1003 is 确定, which copies the
    // path and every field into the m_ members.
    Button(dlg, 1031)->click();
    dlg.findChild<QRadioButton*>("1037")->click();
    dlg.Field(1008)->setText("4000");
    dlg.Field(1006)->clear(); // an empty 总局数 is 0, without a word
    Button(dlg, 1003)->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_strEnginePath, kEngine);
    EXPECT_EQ(dlg.m_nEngineSeat, 0);
    EXPECT_EQ(dlg.m_nTopScore, 4000);
    EXPECT_EQ(dlg.m_nTotalGames, 0);
    EXPECT_EQ(dlg.m_nTotalRounds, 4);
    EXPECT_EQ(dlg.m_nAdvance, 9);
    EXPECT_EQ(dlg.m_nGame, 1);
    EXPECT_EQ(dlg.m_nRound, 1);
    EXPECT_TRUE(dlg.messages.isEmpty());
}

TEST(OptionsDialog, FieldsTakeDigitsOnly) {
    CScriptedPathDlg dlg;
    QLineEdit* field = dlg.Field(1047);
    field->clear();
    // The minus sign and the letter are refused, so only the digits remain; the key dialog, unlike
    // these fields, takes negative numbers.
    QTest::keyClicks(field, "-1x2");
    EXPECT_EQ(field->text(), QString("12"));
}

// The path can be typed; 确定 takes it when it names a program that can be run, and otherwise says why
// and stays open without taking it.
TEST(OptionsDialog, TypedPathTakenWhenItCanBeRun) {
    // An existing file that is not a program, so it must be refused like the missing file and the
    // folder.
    QTemporaryDir dir;
    QFile plain(dir.filePath("notes.txt"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    struct Case {
        QString typed;
        QString message; // empty: taken
    };
    // Each refusal shows the refusal text followed by the typed path; only the runnable engine
    // gets through with no message.
    const Case cases[] = {
        {"", QString::fromUtf8(kTextNoEnginePath)},
        {dir.filePath("missing"), QString::fromUtf8(kTextEngineNotRunnable) + dir.filePath("missing")},
        {plain.fileName(), QString::fromUtf8(kTextEngineNotRunnable) + plain.fileName()},
        {dir.path(), QString::fromUtf8(kTextEngineNotRunnable) + dir.path()},
        {kEngine, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        CScriptedPathDlg dlg;
        // Opened so that isVisible later tells whether 确定 closed it; the focus sends the typed
        // keys into the path field.
        dlg.open();
        dlg.m_editEnginePath->setFocus();
        QTest::keyClicks(dlg.m_editEnginePath, c.typed);
        EXPECT_EQ(dlg.m_editEnginePath->text(), c.typed);
        Button(dlg, 1003)->click();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(dlg.messages.isEmpty());
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            EXPECT_EQ(dlg.m_strEnginePath, c.typed);
        } else {
            EXPECT_EQ(dlg.messages, QStringList{c.message});
            EXPECT_TRUE(dlg.isVisible());
            EXPECT_TRUE(dlg.m_strEnginePath.isEmpty());
        }
    }
}

// The file dialog opens in the folder of the path in the field, also when that file is gone; with no
// path, where the system chooses.
TEST(OptionsDialog, OpenStartsInThePathsFolder) {
    CScriptedPathDlg dlg;
    dlg.chosen = kEngine;
    Button(dlg, 1031)->click();
    // The field was empty, so no start folder was handed to the chooser; the choice still fills
    // the field for the next click.
    EXPECT_TRUE(dlg.folder.isEmpty());
    // A folder that need not exist: only the part before the last slash is handed on.
    dlg.m_editEnginePath->setText("/opt/engines/old/bot");
    Button(dlg, 1031)->click();
    EXPECT_EQ(dlg.folder, QString("/opt/engines/old"));
    EXPECT_EQ(dlg.m_editEnginePath->text(), kEngine);
}

TEST(OptionsDialog, OpenCancelledEmptiesThePath) {
    CScriptedPathDlg dlg;
    dlg.m_editEnginePath->setText("/old/engine");
    Button(dlg, 1031)->click();
    EXPECT_TRUE(dlg.m_editEnginePath->text().isEmpty());
}

TEST(OptionsDialog, DroppedFilesGiveTheLastName) {
    CScriptedPathDlg dlg;
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/tmp/first"), QUrl::fromLocalFile("/tmp/engines/last")});
    // The drag-enter event is checked first, as a widget that ignores it gets no drop from a real
    // drag.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(dlg.m_editEnginePath, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(dlg.m_editEnginePath, &drop);
    // Of two dropped files, the field shows only the second.
    EXPECT_EQ(dlg.m_editEnginePath->text(), QString("/tmp/engines/last"));
}

TEST(OptionsDialog, DealNumberMustBeAnInteger) {
    CScriptedPathDlg dlg;
    dlg.m_editEnginePath->setText(kEngine);
    // An empty 1047 is refused with a message, unlike an empty 1006, which reads as 0.
    dlg.Field(1047)->clear();
    dlg.Field(1005)->setText("6");
    Button(dlg, 1003)->click();
    EXPECT_EQ(dlg.messages, QStringList{"Enter an integer."});
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    // The path and the numbers are taken all the same.
    EXPECT_EQ(dlg.m_strEnginePath, kEngine);
    EXPECT_EQ(dlg.m_nTotalRounds, 6);
    EXPECT_EQ(dlg.m_nGame, 0);
}

TEST(OptionsDialog, EnterClosesWithoutTakingThePath) {
    CScriptedPathDlg dlg;
    dlg.m_editEnginePath->setText(kEngine);
    dlg.open();
    // Return in a number field closes the dialog without 确定's step, so the typed path is never
    // copied into m_strEnginePath.
    QTest::keyClick(dlg.Field(1008), Qt::Key_Return);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(dlg.m_strEnginePath.isEmpty());
}

// The dialog offers the values of a running match: the path, the seat and the six numbers, and 确定
// gives them back as shown.
TEST(OptionsDialog, OpensWithTheValuesItIsGiven) {
    CMatchOptions values;
    values.strEnginePath = kEngine;
    values.nEngineSeat = 2;
    values.nTotalRounds = 5;
    values.nTotalGames = 7;
    values.nAdvance = 3;
    values.nTopScore = 4200;
    values.nGame = 6;
    values.nRound = 2;
    CScriptedPathDlg dlg;
    // ShowValues fills the field and the radios; 确定 then reads them back, so the vector below
    // checks the round trip field by field.
    dlg.ShowValues(values);
    EXPECT_EQ(dlg.m_editEnginePath->text(), values.strEnginePath);
    EXPECT_TRUE(dlg.findChild<QRadioButton*>("1039")->isChecked());
    Button(dlg, 1003)->click();
    EXPECT_EQ(dlg.m_strEnginePath, values.strEnginePath);
    const std::vector<int> taken = {dlg.m_nEngineSeat, dlg.m_nTotalRounds, dlg.m_nTotalGames, dlg.m_nAdvance,
                                    dlg.m_nTopScore,   dlg.m_nGame,        dlg.m_nRound};
    EXPECT_EQ(taken, (std::vector<int>{2, 5, 7, 3, 4200, 6, 2}));
}

// The three seat choices lie inside the frame of 方位, below its title.
TEST(OptionsDialog, SeatChoicesInsideTheirFrame) {
    CScriptedPathDlg dlg;
    // Shown so the layout has placed the radios before their geometry is read.
    dlg.show();
    auto* frame = dlg.findChild<QGroupBox*>();
    ASSERT_NE(frame, nullptr);
    // The option is filled as the group box would fill it for painting, title included, so the
    // style gives the contents rectangle below the title.
    QStyleOptionGroupBox option;
    option.initFrom(frame);
    option.text = frame->title();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect inside =
        frame->style()
            ->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, frame)
            .translated(frame->mapTo(&dlg, QPoint(0, 0)));
    for (const char* id : {"1037", "1038", "1039"}) {
        QWidget* radio = dlg.findChild<QRadioButton*>(id);
        const QRect at(radio->mapTo(&dlg, QPoint(0, 0)), radio->size());
        EXPECT_TRUE(inside.contains(at)) << id;
    }
}

// Tab walks the dialog in the order of its template; the seat choices are one stop, at the chosen seat.
TEST(OptionsDialog, TabOrder) {
    CScriptedPathDlg dlg;
    dlg.show();
    // Keyboard focus moves only in the active window, so Tab would do nothing before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    dlg.m_editEnginePath->setFocus();
    std::vector<std::string> order;
    // Ten Tabs from the path field cover every stop once; the seat group appears once, as 1038,
    // the checked default.
    for (int i = 0; i < 10; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order.push_back(QApplication::focusWidget()->objectName().toStdString());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"1003", "1005", "1006", "1007", "1008", "1031", "1038", "1046",
                                               "1047", "1002"}));
}

// Enter on a focused push button presses that button, in every dialog.
TEST(Dialogs, EnterPressesTheFocusedButton) {
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"OptionsConfirm",
         [] {
             CScriptedPathDlg dlg;
             dlg.m_editEnginePath->setText(kEngine);
             dlg.Field(1008)->setText("4000");
             dlg.show();
             Button(dlg, 1003)->setFocus();
             QTest::keyClick(Button(dlg, 1003), Qt::Key_Return);
             EXPECT_EQ(dlg.result(), QDialog::Accepted);
             EXPECT_EQ(dlg.m_strEnginePath, kEngine);
             EXPECT_EQ(dlg.m_nTopScore, 4000);
         }},
        {"OptionsOpen",
         [] {
             CScriptedPathDlg dlg;
             dlg.chosen = "/opt/engines/other";
             dlg.show();
             Button(dlg, 1031)->setFocus();
             // Key_Enter, the keypad key, is tried here while the other cases use Return; the file
             // chooser runs once and the dialog stays open.
             QTest::keyClick(Button(dlg, 1031), Qt::Key_Enter);
             EXPECT_EQ(dlg.choices, 1);
             EXPECT_EQ(dlg.m_editEnginePath->text(), QString("/opt/engines/other"));
             EXPECT_TRUE(dlg.isVisible());
         }},
        {"KeyConfirm",
         [] {
             CScriptedKeyDlg dlg;
             // A negative key, so Enter here also shows the key field's text taken with its sign.
             dlg.m_editKey->setText("-32");
             dlg.show();
             dlg.findChild<QPushButton*>("1")->setFocus();
             QTest::keyClick(dlg.findChild<QPushButton*>("1"), Qt::Key_Return);
             EXPECT_EQ(dlg.result(), QDialog::Accepted);
             EXPECT_EQ(dlg.m_nKey, -32);
         }},
        {"TipCancel",
         [] {
             CTipDlg dlg;
             dlg.show();
             // In the timeout prompt 2 rejects and 1 accepts, as TipDialog checks below for
             // clicks.
             Button(dlg, 2)->setFocus();
             QTest::keyClick(Button(dlg, 2), Qt::Key_Return);
             EXPECT_EQ(dlg.result(), QDialog::Rejected);
             EXPECT_FALSE(dlg.isVisible());
         }},
        {"TipConfirm",
         [] {
             CTipDlg dlg;
             dlg.show();
             Button(dlg, 1)->setFocus();
             QTest::keyClick(Button(dlg, 1), Qt::Key_Return);
             EXPECT_EQ(dlg.result(), QDialog::Accepted);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
    }
}

TEST(KeyDialog, TakesNegativeKeysAndRefusesText) {
    CScriptedKeyDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("请输入两个密钥"));
    dlg.m_editKey->setText("-6519872");
    dlg.OnConfirm();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_nKey, -6519872);

    CScriptedKeyDlg text;
    // Set before the refused confirm, to show that a refused text resets the key to 0 and does not
    // keep the old 5.
    text.m_nKey = 5;
    text.m_editKey->setText("12ab");
    text.OnConfirm();
    EXPECT_EQ(text.messages, QStringList{"Enter an integer."});
    EXPECT_NE(text.result(), QDialog::Accepted);
    EXPECT_EQ(text.m_nKey, 0);
}

// The key is typed with an audience: the field does not show it.
TEST(KeyDialog, HidesWhatIsTyped) {
    CScriptedKeyDlg dlg;
    dlg.m_nKey = 0;
    dlg.open();
    QTest::keyClicks(dlg.m_editKey, "32010");
    // With password echo the display text holds masking characters only, yet OnConfirm still reads
    // the real digits.
    EXPECT_EQ(dlg.m_editKey->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dlg.m_editKey->displayText().indexOf("32010"), -1);
    dlg.OnConfirm();
    EXPECT_EQ(dlg.m_nKey, 32010);
}

// The question box: 确定 answers yes; Enter and Esc, as a slip of the hand, answer 取消.
TEST(QuestionBox, OnlyConfirmSaysYes) {
    struct Case {
        const char* name;
        std::function<void(QMessageBox*)> answer;
        bool yes;
    };
    // Clicks the box's button whose text matches; the others are left alone.
    auto press = [](const char* text) {
        return [text](QMessageBox* box) {
            for (QAbstractButton* button : box->buttons())
                if (button->text() == QString::fromUtf8(text))
                    button->click();
        };
    };
    const Case cases[] = {
        {"Confirm", press("确定"), true},
        {"Cancel", press("取消"), false},
        {"Enter", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, false},
        {"Escape", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString shown;
        // ShowQuestionBox blocks in the modal box's own loop, so the answer is queued to run once
        // that loop is up; it finds the box as the active modal widget and records its text.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shown = box->text();
            c.answer(box);
        });
        // Only the 确定 case yields true; Return and Escape give the same false as 取消.
        EXPECT_EQ(ShowQuestionBox(nullptr, QString::fromUtf8("放弃正在进行的比赛？")), c.yes);
        EXPECT_EQ(shown, QString::fromUtf8("放弃正在进行的比赛？"));
    }
}

TEST(TipDialog, ConfirmCancelAndEscape) {
    // Button 1 accepts and 2 rejects; Escape afterwards must also reject, as 2 does.
    for (int id : {1, 2}) {
        CTipDlg dlg;
        dlg.open();
        Button(dlg, id)->click();
        EXPECT_EQ(dlg.result(), id == 1 ? QDialog::Accepted : QDialog::Rejected);
    }
    CTipDlg dlg;
    dlg.open();
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("提示"));
}

} // namespace
