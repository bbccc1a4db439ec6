// Construction of the match state, the release of the engine link, and pauses.
#include "referee/karvelondlg.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

CKarvelonDlg::CKarvelonDlg(QWidget* parent) : QDialog(parent) {
    for (auto& deal : m_aDeals)
        for (int& code : deal)
            code = kEmpty;
    CreateControls();
}

// Closing the window ends a running engine first, then releases the link, whose "Exit\n" is still the
// last line of the log. Engines of earlier matches still saving what they learned get the rest of their
// time: the console waits for them rather than leave them behind.
CKarvelonDlg::~CKarvelonDlg() {
    if (m_pEngine != nullptr)
        m_pEngine->Terminate();
    ReleaseEngine();
    CEnginePipe::WaitForEnginesToEnd();
}

void CKarvelonDlg::ReleaseEngine() { m_pEngine.reset(); }

void CKarvelonDlg::Pause(int ms) {
    QElapsedTimer timer;
    timer.start();
    for (qint64 left = ms; left > 0; left = ms - timer.elapsed()) {
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(left, 10)));
        KeepPainting();
    }
}
