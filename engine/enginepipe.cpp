// The engine link: every line to and from the engine mirrored into the game log, written in one piece, and
// replies read one at a time when asked for, never ahead, so an engine that writes without pause waits on
// its full pipe instead of filling this program's memory.
#include "engine/enginepipe.h"
#include "engine/messages.h"
#include "protocol/lines.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Waits are cut into slices so the window keeps painting in between.
constexpr int kWaitSliceMs = 50;

} // namespace

// ---- The link -----------------------------------------------------------------------------------------

CEnginePipe::CEnginePipe(const QString& enginePath, CLinkOwner* owner)
    : CEnginePipe(std::make_unique<CChildChannel>(QFile::encodeName(enginePath).toStdString()), owner) {}

CEnginePipe::CEnginePipe(std::unique_ptr<CEngineChannel> channel, CLinkOwner* owner)
    : m_pChannel(std::move(channel)), m_pOwner(owner) {
    Start();
}

CEnginePipe::~CEnginePipe() {
    SendExit();
    m_pChannel->Release(kExitGraceMs);
}

void CEnginePipe::Start() {
    m_nStart = m_pChannel->Start();
    if (m_nStart == kEngineStarted)
        return;
    if (m_nStart == kEngineNoPipes)
        Report(kTextPipeFailed);
    Report(kTextStartFailed);
}

int CEnginePipe::Send(const char* text) {
    MirrorLine(text);
    if (!Write(text)) {
        Report(kTextWriteFailed);
        return 0;
    }
    return 1;
}

// One write of the whole line. After one failure the engine's input counts as closed, so later lines
// fail at once instead of waiting.
bool CEnginePipe::Write(const char* text) {
    if (!m_bInputBroken && m_pChannel->Write(text, static_cast<int>(std::strlen(text)), kAnswerTimeoutMs))
        return true;
    m_bInputBroken = true;
    return false;
}

int CEnginePipe::Receive(char* buffer, int size) {
    if (buffer != nullptr && size > 0)
        return ReadReply(buffer, size, 0) == kReadOk ? 1 : 0;
    if (buffer == nullptr && size == 0)
        return ReceiveAck();
    return 0;
}

int CEnginePipe::ReceiveAck() {
    // An engine whose output has ended fails at once; a silent one after the acknowledgement time.
    char ack[kAckBytes + 1] = {};
    if (ReadReply(ack, kAckBytes, m_pOwner ? m_pOwner->AckTimeoutMs() : kAnswerTimeoutMs) != kReadOk) {
        Report(kTextReadFailed);
        return 0;
    }
    return 1;
}

CEnginePipe::ReadOutcome CEnginePipe::ReadReply(char* buffer, int size, int ms) {
    QElapsedTimer timer;
    timer.start();
    for (int wait = 0;;) {
        const int n = m_pChannel->Read(buffer, size, wait);
        if (n > 0) {
            buffer[n] = '\0';
            MirrorLine(buffer);
            return kReadOk;
        }
        if (n < 0)
            return kReadEnded;
        if (wait > 0 && m_pOwner)
            m_pOwner->KeepPainting();
        const qint64 left = ms - timer.elapsed();
        if (left <= 0)
            return kReadTimedOut;
        wait = static_cast<int>(std::min<qint64>(left, kWaitSliceMs));
    }
}

bool CEnginePipe::WaitForOutput(int ms) { return m_pChannel->WaitReadable(ms); }

void CEnginePipe::Terminate() {
    m_bTerminated = true;
    m_pChannel->End();
}

bool CEnginePipe::IsRunning() const { return m_pChannel->IsRunning(); }

bool CEnginePipe::OutputEnded() const { return m_pChannel->OutputEnded(); }

CEngineEnd CEnginePipe::HowEnded() const { return m_pChannel->HowEnded(); }

void CEnginePipe::WaitForEnginesToEnd() { CChildProcess::WaitForBackgroundEnds(); }

void CEnginePipe::SendExit() {
    MirrorLine(kLineExit);
    // An engine ended on purpose has no reader left; that is no failure to report.
    if (!m_bTerminated && !Write(kLineExit))
        Report(kTextWriteFailed);
}

void CEnginePipe::Report(const char* text) {
    if (m_pOwner)
        m_pOwner->ShowMessage(text);
}
