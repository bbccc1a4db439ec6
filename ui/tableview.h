// The table area of the main window: it shows the latest picture DrawTable composed, under the seat
// controls, and passes mouse clicks on the hands to the main window. The window may grow: the table then
// grows with it, in its own proportions, and so do the controls on it; it never shrinks below its size.
#pragma once

#include "ui/tablepicture.h"

#include <QFont>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <vector>

class CKarvelonDlg;

class CTableView : public QWidget {
public:
    static constexpr int kWidth = kTableWidth;
    static constexpr int kHeight = kTableHeight;

    CTableView(CKarvelonDlg* dlg, QWidget* parent);

    // Puts a control on the table at `place`, in table pixels; it follows the table as it grows, its
    // letters too unless `fixedFont` (a list shows more lines instead).
    void PlaceControl(QWidget* control, const QRect& place, bool fixedFont = false);
    // How many pixels of the area a pixel of the table takes, at least 1, and where the table's top-left
    // corner lies in the area.
    double Scale() const { return m_dScale; }
    QPoint Origin() const { return m_ptOrigin; }
    // A point of the area as a point of the table, and a place of the table as a place of the area.
    QPoint ToTable(QPointF at) const;
    QRect ToArea(const QRect& place) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct CPlacedControl {
        QPointer<QWidget> pControl;
        QRect rectPlace; // in table pixels
        QFont font;      // as the table's own size shows it
        bool bFixedFont;
    };

    void PlaceAll();

    CKarvelonDlg* m_pDlg;
    std::vector<CPlacedControl> m_aControls;
    double m_dScale = 1.0;
    QPoint m_ptOrigin;
};
