// The recorded game's table: the console's painting of the cards and counters, then the viewer's marks.
#include "tools/view/recordtable.h"
#include "rules/texts.h"
#include "ui/cardfaces.h"

#include <QPaintEvent>
#include <QPainter>

#include <cstring>

namespace {

// The notes are written in a block kNoteWidth wide from here, so it ends at 830. East's caption
// box is placed to end at that same edge (830 − 320 = 510).
constexpr int kNoteLeft = 180; // between West's and East's play columns
constexpr int kNoteWidth = 650;
constexpr int kNoteTop = 140; // below the leftover cards, above the counters
constexpr int kNoteLine = 22;
// PaintExtras draws at most this many notes, kNoteLine apart: six lines of 22 run from 140 to 272.
// Notes() still returns any beyond the sixth.
constexpr int kMaxNotes = 6;

// In a play or fault step, the acting seat's caption marker and the frame round its play use
// kActed. kFault replaces it when the step is a fault.
const QColor kActed(255, 214, 64);   // the seat that just acted, and its play
const QColor kToBeat(120, 180, 255); // the play it had to beat
const QColor kFault(230, 40, 40);

// Where each seat's caption stands: beside West's and East's play columns, under South's hand.
QRect CaptionRect(int seat) {
    // Seat 0 is West and 1 is South, as the scores note reads them. Every other seat gets East's
    // box, which PaintExtras writes right-aligned.
    switch (seat) {
    case 0:
        return {kNoteLeft, 108, 320, 24};
    case 1:
        return {250, 676, 640, 24};
    default:
        return {kNoteLeft + kNoteWidth - 320, 108, 320, 24};
    }
}

// The cards of a seat's play row on the table, framed.
QRect PlayRect(int seat, const int* row) {
    // The frame runs from the first card's place to the last one's, as CountCards counts them. An
    // empty row still frames the first slot's place. The frame is pushed three pixels out on each
    // side, so the 3-pixel pen lies around the cards rather than on them.
    const int n = CountCards(row);
    const CCardPlace first = PlayCardPlace(seat, 0);
    const CCardPlace last = PlayCardPlace(seat, n > 0 ? n - 1 : 0);
    return QRect(QPoint(first.x, first.y),
                 QPoint(last.x + CCardFaces::kWidth - 1, last.y + CCardFaces::kHeight - 1))
        .adjusted(-3, -3, 3, 3);
}

// Gives the seat's name with the engine that held it in brackets.
QString Seat(const CGameRecord& game, int seat) {
    return QStringLiteral("%1 (%2)").arg(QLatin1String(SeatName(seat)),
                                         QString::fromStdString(game.m_aEngines[seat]));
}

QString Cards(const int* row) { return QString::fromStdString(CardsText(row)); }

// Only positive values get a plus sign, so 4 reads "+4", 0 reads "0" and −4 reads "-4".
QString Signed(int value) { return value > 0 ? QStringLiteral("+%1").arg(value) : QString::number(value); }

} // namespace

// The minimum is half the drawn size. The table image is only ever scaled down, never up, by
// paintEvent.
CRecordTable::CRecordTable(QWidget* parent) : QWidget(parent) {
    // The table shrinks with the window, so the viewer fits a screen narrower than table and list side by
    // side; it is never shown larger than drawn.
    setMinimumSize(kTableWidth / 2, kTableHeight / 2);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // paintEvent fills the whole widget itself, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Paints the empty table at once, so m_imgTable holds a picture before the first paint.
    ShowStep(nullptr, nullptr, 0);
}

void CRecordTable::ShowStep(const CGameRecord* game, const std::vector<CGameStep>* steps, int index) {
    m_listNotes.clear();
    m_bFaultNote = false;
    for (QString& caption : m_aCaptions)
        caption.clear();
    // A null game, null steps or an index outside the steps all fall through to the empty table.
    if (game != nullptr && steps != nullptr && index >= 0 && index < static_cast<int>(steps->size())) {
        Compose(*game, *steps, index);
    } else {
        // The empty table starts from a fresh picture with every hand and play row cleared and no
        // score counter.
        m_picture = CTablePicture();
        for (int s = 0; s < kSeats; ++s) {
            ClearRow(m_picture.aHand[s]);
            ClearRow(m_picture.aPlay[s]);
        }
        m_picture.aCounters[0] = -1;
        m_picture.bScoreCounter = false;
        // paintEvent only scales m_imgTable, so each change has to be painted into the image here
        // before update() shows it.
        PaintTable(m_imgTable, m_picture, font());
    }
    update();
}

// Takes the hands and plays from the step. The leftover cards always come from the deal itself,
// copied as sizeof aLeftover bytes from kLeftoverFirst on.
void CRecordTable::Compose(const CGameRecord& game, const std::vector<CGameStep>& steps, int index) {
    const CGameStep& step = steps[index];
    m_picture = CTablePicture();
    std::memcpy(m_picture.aHand, step.m_aHand, sizeof m_picture.aHand);
    std::memcpy(m_picture.aPlay, step.m_aPlay, sizeof m_picture.aPlay);
    // As on the console, the leftover cards stay on show through the play, even after they are played.
    m_picture.bLeftover = step.m_bPlayPhase;
    std::memcpy(m_picture.aLeftover, &game.m_aDeal[kLeftoverFirst], sizeof m_picture.aLeftover);
    // Counters go in this order: high bid, a 0, bombs, rockets, declarer spring, defender spring.
    // The copy takes sizeof aCounters bytes, so this list must be at least as long as aCounters.
    const int counters[] = {step.m_nHighBid,       0, step.m_nBombs, step.m_nRockets, step.m_nDeclarerSpring,
                            step.m_nDefenderSpring};
    std::memcpy(m_picture.aCounters, counters, sizeof m_picture.aCounters);
    m_picture.bScoreCounter = false;

    // A caption grows with the seat's part, such as "South (name) · declarer · bid 2 · +6". Scores
    // are added only once the deal is over and a seat went out or the step is a fault; any other
    // ending shows none.
    for (int s = 0; s < kSeats; ++s) {
        QString& caption = m_aCaptions[s];
        caption = Seat(game, s);
        if (s == step.m_nDeclarer && step.m_bPlayPhase)
            caption += QStringLiteral(" · declarer");
        if (step.m_aBid[s] >= 0)
            caption += QStringLiteral(" · bid %1").arg(step.m_aBid[s]);
        if (step.m_bOver && (step.m_nOutSeat >= 0 || step.m_nKind == kStepFault))
            caption += QStringLiteral(" · %1").arg(Signed(game.m_aScores[s]));
    }

    // The step just taken, and what it had to beat.
    const QString who = step.m_nSeat >= 0 ? Seat(game, step.m_nSeat) : QString();
    switch (step.m_nKind) {
    case kStepDeal:
        m_listNotes << QStringLiteral("Set %1, deal %2, seating %3: %4 bids first")
                           .arg(game.m_nSet)
                           .arg(game.m_nDeal)
                           .arg(game.m_nSeating)
                           .arg(Seat(game, step.m_nTurn));
        break;
    case kStepBid:
        m_listNotes << QStringLiteral("%1 bids %2").arg(who).arg(step.m_nBid);
        if (step.m_bPlayPhase) {
            // The leftover cards are copied over the start of a cleared full row, so Cards gets a
            // row of kRowSlots with the rest empty. This note is added only on the bid that ends
            // the bidding, when the step is already in the play phase.
            int leftover[kRowSlots];
            ClearRow(leftover);
            std::memcpy(leftover, m_picture.aLeftover, sizeof m_picture.aLeftover);
            m_listNotes << QStringLiteral("%1 is declarer at %2 and takes %3")
                               .arg(Seat(game, step.m_nDeclarer))
                               .arg(step.m_nHighBid)
                               .arg(Cards(leftover));
        }
        break;
    case kStepPlay:
        // A first card below 0 marks a pass. A seat with nothing to beat (m_nToBeatSeat < 0) led
        // freely.
        m_listNotes << (step.m_aCards[0] < 0 ? QStringLiteral("%1 passes").arg(who)
                                             : QStringLiteral("%1 plays %2").arg(who, Cards(step.m_aCards)));
        m_listNotes << (step.m_nToBeatSeat < 0
                            ? QStringLiteral("It led freely")
                            : QStringLiteral("It had to beat %1's %2")
                                  .arg(QLatin1String(SeatName(step.m_nToBeatSeat)), Cards(step.m_aToBeat)));
        break;
    default:
        break;
    }

    // How the deal ended.
    if (step.m_bVoid)
        m_listNotes << QString::fromUtf8(kTextAllBidZero) + QStringLiteral(": the deal is void");
    if (step.m_nOutSeat >= 0)
        m_listNotes << QStringLiteral("%1 is out. Scores: West %2, South %3, East %4")
                           .arg(QLatin1String(SeatName(step.m_nOutSeat)), Signed(game.m_aScores[0]),
                                Signed(game.m_aScores[1]), Signed(game.m_aScores[2]));
    // A play fault lists the refused cards from the fault record, not from the step. The reply is
    // simplified so it stays on its one note line.
    if (step.m_nKind == kStepFault) {
        const CRecordFault& fault = game.m_fault;
        if (fault.m_nKind == kPlayFault)
            m_listNotes
                << QStringLiteral("%1 plays %2").arg(who, QString::fromStdString(CardsText(fault.m_vCards)))
                << (step.m_nToBeatSeat < 0
                        ? QStringLiteral("It led freely")
                        : QStringLiteral("It had to beat %1's %2")
                              .arg(QLatin1String(SeatName(step.m_nToBeatSeat)), Cards(step.m_aToBeat)));
        if (fault.m_bReply)
            m_listNotes
                << QStringLiteral("Reply: %1").arg(QString::fromStdString(fault.m_strReply).simplified());
        // The fault line and the lines for the faults from the second on come last. m_bFaultNote
        // then makes PaintExtras draw the last note in red on white.
        m_listNotes << QStringLiteral("Fault, %1: %2").arg(who, QString::fromStdString(FaultText(fault)));
        // Others that failed the same exchange.
        for (int i = 1; i < game.FaultCount(); ++i) {
            const CRecordFault& also = game.FaultAt(i);
            m_listNotes << QStringLiteral("Fault, %1 (%2): %3")
                               .arg(QLatin1String(SeatName(also.m_nSeat)), QString::fromStdString(also.m_strEngine),
                                    QString::fromStdString(FaultText(also)));
        }
        m_bFaultNote = true;
    }

    // The console's table is painted first and the viewer's marks over it; the other way round,
    // the table would cover the marks.
    PaintTable(m_imgTable, m_picture, font());
    PaintExtras(game, step);
}

// Uses the widget's font, the same one PaintTable was given, so the captions measure as they are
// drawn.
void CRecordTable::PaintExtras(const CGameRecord& game, const CGameStep& step) {
    QPainter painter(&m_imgTable);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());

    // The plays: the one just made (or refused), and the one it had to beat.
    if (step.m_nKind == kStepPlay || step.m_nKind == kStepFault) {
        // The play to beat is framed first in blue. The acting seat's play is then framed over it:
        // yellow for a play, and red only for a fault that was a play fault.
        if (step.m_nToBeatSeat >= 0) {
            painter.setPen(QPen(kToBeat, 3));
            painter.drawRect(PlayRect(step.m_nToBeatSeat, step.m_aPlay[step.m_nToBeatSeat]));
        }
        if (step.m_nKind == kStepPlay || game.m_fault.m_nKind == kPlayFault) {
            painter.setPen(QPen(step.m_nKind == kStepFault ? kFault : kActed, 3));
            painter.drawRect(PlayRect(step.m_nSeat, step.m_aPlay[step.m_nSeat]));
        }
    }
    // A pass is written where the seat's play would lie.
    for (int s = 0; s < kSeats; ++s)
        if (step.m_aPassed[s] && step.m_bPlayPhase) {
            const CCardPlace at = PlayCardPlace(s, 0);
            const QRect box(at.x, at.y + 30, CCardFaces::kWidth, 24);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(255, 255, 255, 200));
            painter.drawRoundedRect(box, 4, 4);
            painter.setPen(Qt::black);
            painter.drawText(box, Qt::AlignCenter, QStringLiteral("PASS"));
        }

    // The captions, the acting seat's on a marker.
    for (int s = 0; s < kSeats; ++s) {
        const QRect box = CaptionRect(s);
        const int align = (s == 2 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        // The marker fits the caption's measured text inside the box (inset 6 pixels), not the
        // whole box. East's text is right-aligned, so its marker hugs the right edge.
        const QRect text = painter.boundingRect(box.adjusted(6, 0, -6, 0), align, m_aCaptions[s]);
        // Only the acting seat gets a marker: white text on red for a fault, otherwise black on
        // yellow. All other captions are white straight on the table.
        if (s == step.m_nSeat) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(step.m_nKind == kStepFault ? kFault : kActed);
            painter.drawRoundedRect(text.adjusted(-6, -2, 6, 2), 6, 6);
            painter.setPen(step.m_nKind == kStepFault ? Qt::white : Qt::black);
        } else {
            painter.setPen(Qt::white);
        }
        painter.drawText(text, align, m_aCaptions[s]);
    }

    // The notes in the middle; the fault in red on white, so it cannot be missed.
    for (int k = 0; k < m_listNotes.size() && k < kMaxNotes; ++k) {
        // Note k stands at 140 + 22k, so the third note (k = 2) is at 184.
        const QRect line(kNoteLeft, kNoteTop + kNoteLine * k, kNoteWidth, kNoteLine);
        const bool fault = m_bFaultNote && k == m_listNotes.size() - 1;
        if (fault) {
            const QRect text =
                painter.boundingRect(line, Qt::AlignHCenter | Qt::AlignVCenter, m_listNotes[k]);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            painter.drawRoundedRect(text.adjusted(-8, -1, 8, 1), 6, 6);
        }
        painter.setPen(fault ? kFault : Qt::white);
        painter.drawText(line, Qt::AlignHCenter | Qt::AlignVCenter, m_listNotes[k]);
    }
}

// Asks for the table at its full drawn size.
QSize CRecordTable::sizeHint() const { return QSize(kTableWidth, kTableHeight); }

void CRecordTable::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The margins round a scaled table are filled with the colour of the background image's first
    // pixel.
    painter.fillRect(rect(), Faces().Background().pixelColor(0, 0));
    // The image keeps its own size unless the widget is smaller in either direction. Then it is
    // scaled to fit with its aspect kept and centred: for example, a 1000 by 700 image in an 800
    // by 800 widget is drawn 800 by 560 at y = 120.
    QSize shown = m_imgTable.size();
    if (shown.width() > width() || shown.height() > height())
        shown.scale(size(), Qt::KeepAspectRatio);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown),
                      m_imgTable);
}
