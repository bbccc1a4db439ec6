// The log list of the main window: every line exchanged with the engine on a row of its own, the newest
// one selected and in view.
#pragma once

#include <QAbstractScrollArea>
#include <QList>
#include <QString>

// A list box whose rows are all of one height: a row's place follows from its number, so adding a line,
// following it and painting cost the same however long the log of a match has grown. It scrolls by rows
// down and by pixels across, as far as the widest line reaches; a click or the arrow keys select a row.
class CLogList : public QAbstractScrollArea {
public:
    explicit CLogList(QWidget* parent);

    // A new last row showing `line` without its line ends; the line itself is kept as it passed.
    void AddLine(const QString& line);
    int Count() const { return static_cast<int>(m_lines.size()); }
    // The line of a row, exactly as it passed.
    QString Line(int row) const { return m_lines.value(row); }
    // The selected row; -1 while the list is empty.
    int CurrentRow() const { return m_nCurrent; }
    // Selects the newest row and scrolls it into view.
    void ShowNewest();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Rows that fit whole in the view, at least one.
    int RowsInView() const;
    void UpdateScrollBars();
    void SelectRow(int row);

    QList<QString> m_lines;
    int m_nCurrent = -1;
    int m_nRowHeight;
    int m_nWidest = 0; // pixels the widest row needs
};
