// The table area of the main window: it shows the latest picture DrawTable composed, under the seat
// controls, and passes mouse clicks on the hands to the main window.
#pragma once

#include <QWidget>

class CCardFaces;
class CKarvelonDlg;

// The card faces, background and icon, drawn once on first use.
const CCardFaces& Faces();

class CTableView : public QWidget {
public:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 728;

    CTableView(CKarvelonDlg* dlg, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CKarvelonDlg* m_pDlg;
};

// Where a card of the table lies: the top-left corner of slot `slot` of a seat's hand or play, with the
// hand's card moved 10 pixels toward the middle when picked. Drawing and clicking both go by it.
struct CCardPlace {
    int x;
    int y;
};
CCardPlace HandCardPlace(int seat, int slot, bool picked);
CCardPlace PlayCardPlace(int seat, int slot);
