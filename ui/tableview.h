// The table area of the main window: it shows the latest picture DrawTable composed, under the seat
// controls, and passes mouse clicks on the hands to the main window.
#pragma once

#include "ui/tablepicture.h"

#include <QWidget>

class CKarvelonDlg;

class CTableView : public QWidget {
public:
    static constexpr int kWidth = kTableWidth;
    static constexpr int kHeight = kTableHeight;

    CTableView(CKarvelonDlg* dlg, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CKarvelonDlg* m_pDlg;
};
