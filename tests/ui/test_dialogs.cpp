// The options, key and timeout dialogs, driven as an operator drives them.
#include "ui/dialogs.h"

#include <gtest/gtest.h>

#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QUrl>

namespace {

class CScriptedPathDlg : public CPathDlg {
public:
    QStringList messages;
    QString chosen;

protected:
    QString ChooseFile() override { return chosen; }
    void ShowMessage(const QString& text) override { messages << text; }
};

class CScriptedKeyDlg : public MarchMode {
public:
    QStringList messages;

protected:
    void ShowMessage(const QString& text) override { messages << text; }
};

QPushButton* Button(QDialog& dlg, int id) { return dlg.findChild<QPushButton*>(QString::number(id)); }

TEST(OptionsDialog, OpensWithItsDefaults) {
    CScriptedPathDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("选项"));
    const std::pair<int, const char*> defaults[] = {{1005, "4"}, {1046, "1"}, {1047, "1"},
                                                    {1006, "9"}, {1007, "9"}, {1008, "3150"}};
    for (auto [id, text] : defaults)
        EXPECT_EQ(dlg.Field(id)->text(), QString::fromUtf8(text)) << id;
    EXPECT_TRUE(dlg.findChild<QRadioButton*>("1038")->isChecked());
    EXPECT_EQ(dlg.m_nEngineSeat, 1);
    EXPECT_TRUE(dlg.m_editEnginePath->isReadOnly());
    EXPECT_TRUE(dlg.m_strEnginePath.isEmpty());
}

TEST(OptionsDialog, ConfirmTakesEverything) {
    CScriptedPathDlg dlg;
    dlg.chosen = "/opt/engines/bot";
    Button(dlg, 1031)->click();
    dlg.findChild<QRadioButton*>("1037")->click();
    dlg.Field(1008)->setText("4000");
    dlg.Field(1006)->clear(); // an empty 总局数 is 0, without a word
    Button(dlg, 1003)->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_strEnginePath, QString("/opt/engines/bot"));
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
    QTest::keyClicks(field, "-1x2");
    EXPECT_EQ(field->text(), QString("12"));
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
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(dlg.m_editEnginePath, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(dlg.m_editEnginePath, &drop);
    EXPECT_EQ(dlg.m_editEnginePath->text(), QString("/tmp/engines/last"));
}

TEST(OptionsDialog, DealNumberMustBeAnInteger) {
    CScriptedPathDlg dlg;
    dlg.m_editEnginePath->setText("/opt/engines/bot");
    dlg.Field(1047)->clear();
    dlg.Field(1005)->setText("6");
    Button(dlg, 1003)->click();
    EXPECT_EQ(dlg.messages, QStringList{"Enter an integer."});
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    // The path and the numbers are taken all the same.
    EXPECT_EQ(dlg.m_strEnginePath, QString("/opt/engines/bot"));
    EXPECT_EQ(dlg.m_nTotalRounds, 6);
    EXPECT_EQ(dlg.m_nGame, 0);
}

TEST(OptionsDialog, EnterClosesWithoutTakingThePath) {
    CScriptedPathDlg dlg;
    dlg.m_editEnginePath->setText("/opt/engines/bot");
    dlg.open();
    QTest::keyClick(dlg.Field(1008), Qt::Key_Return);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(dlg.m_strEnginePath.isEmpty());
}

TEST(KeyDialog, TakesNegativeKeysAndRefusesText) {
    CScriptedKeyDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("请输入两个密钥"));
    dlg.m_editKey->setText("-6519872");
    dlg.OnConfirm();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_nKey, -6519872);

    CScriptedKeyDlg text;
    text.m_nKey = 5;
    text.m_editKey->setText("12ab");
    text.OnConfirm();
    EXPECT_EQ(text.messages, QStringList{"Enter an integer."});
    EXPECT_NE(text.result(), QDialog::Accepted);
    EXPECT_EQ(text.m_nKey, 0);
}

TEST(TipDialog, ConfirmCancelAndEscape) {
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
