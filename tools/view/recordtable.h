// The table of a recorded game at one step: the console's drawn table with all three hands face up, and
// over it what only a viewer shows: the engine at each seat, the step just taken with the play it had to
// beat, and how the deal ended.
#pragma once

#include "tools/view/gamesteps.h"
#include "ui/tablepicture.h"

#include <QImage>
#include <QStringList>
#include <QWidget>

class CRecordTable : public QWidget {
public:
    explicit CRecordTable(QWidget* parent = nullptr);

    // Shows step `index` of `steps` of `game`; a null game shows the empty table.
    void ShowStep(const CGameRecord* game, const std::vector<CGameStep>* steps, int index);

    const CTablePicture& Picture() const { return m_picture; }
    const QImage& Image() const { return m_imgTable; }
    // The lines written in the middle of the table: the step, what it had to beat, the end of the deal.
    const QStringList& Notes() const { return m_listNotes; }
    // The caption at each seat: the seat, its engine and its part in the deal.
    const QString& SeatCaption(int seat) const { return m_aCaptions[seat]; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Compose(const CGameRecord& game, const std::vector<CGameStep>& steps, int index);
    void PaintExtras(const CGameRecord& game, const CGameStep& step);

    CTablePicture m_picture;
    QImage m_imgTable;
    QStringList m_listNotes;
    QString m_aCaptions[kSeats];
    bool m_bFaultNote = false; // the last note tells the fault
};
