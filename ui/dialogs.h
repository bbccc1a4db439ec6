// The three small modal dialogs of the console: the options of a match, the key of a keyed deal set,
// and the prompt when the engine does not answer in time.
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QString>

class QKeyEvent;
class QRadioButton;
struct CMatchOptions;

// Window and dialog templates give places in dialog units; the console shows them at 1.5 pixels per unit.
int Pixels(int dialogUnits);
// A modal message with one 确定 button, the exclamation icon and the program's name as caption.
void ShowMessageBox(QWidget* parent, const QString& text);
// A modal question with 确定 and 取消, 取消 first in line for Enter and Esc: true for 确定.
bool ShowQuestionBox(QWidget* parent, const QString& text);

// The path field: typed into, or set to the name of a file dropped on it (the last one of several).
class CMyEdit : public QLineEdit {
public:
    explicit CMyEdit(QWidget* parent = nullptr);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// "选项": the engine program and the seven match values. Nothing is remembered from one showing to the
// next; an empty m_strEnginePath afterwards means 确定 was not pressed. 确定 takes only a path that names a
// program that can be run.
class CPathDlg : public QDialog {
public:
    explicit CPathDlg(QWidget* parent = nullptr);

    CMyEdit* m_editEnginePath;
    QString m_strEnginePath;
    int m_nEngineSeat = 1;
    int m_nTotalRounds = 0;
    int m_nTotalGames = 0;
    int m_nAdvance = 0;
    int m_nTopScore = 0;
    int m_nGame = 0;
    int m_nRound = 0;

    // Fills the dialog with `values`: the path, the seat and the six numbers.
    void ShowValues(const CMatchOptions& values);
    // The field of a control id (1005..1008, 1046, 1047).
    QLineEdit* Field(int id) const;
    // 打开 and 确定.
    void OnOpen();
    void OnConfirm();

protected:
    // The file chosen in the standard open dialog, opened in `folder`; empty when it was cancelled.
    virtual QString ChooseFile(const QString& folder);
    virtual void ShowMessage(const QString& text);
    void keyPressEvent(QKeyEvent* event) override;

private:
    void TabToCheckedSeat();
};

// "请输入两个密钥": the key of a keyed deal set; negative keys are allowed. What is typed is not shown.
class MarchMode : public QDialog {
public:
    explicit MarchMode(QWidget* parent = nullptr);

    int m_nKey = 0;
    QLineEdit* m_editKey;

    int exec() override;
    void OnConfirm();

protected:
    virtual void ShowMessage(const QString& text);
};

// "提示": the engine did not answer in time. 确定 (accepted) gives it up, 取消 waits on.
class CTipDlg : public QDialog {
public:
    explicit CTipDlg(QWidget* parent = nullptr);
};

// The text of a field as a whole signed 32-bit decimal number, as the dialogs check it.
bool ReadInteger(const QString& text, int* value);

// Enter or the keypad's Enter.
bool IsEnterKey(const QKeyEvent* event);
// Enter on a push button that has the focus presses that button: true when one was pressed.
bool PressFocusedButton(QWidget* window);
