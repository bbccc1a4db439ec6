// The engine child process and its two pipes. The pipes are read only when the console asks for a reply,
// never ahead, so an engine that writes without pause waits on its full pipe instead of filling the
// console's memory.
#include "engine/enginepipe.h"
#include "engine/lines.h"
#include "engine/messages.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstring>

namespace {

// Waits are cut into slices so the window keeps painting in between.
constexpr int kWaitSliceMs = 50;

} // namespace

CEnginePipe::CEnginePipe(const QString& enginePath, CLinkOwner* owner) : m_pOwner(owner) {
    StartProcess(enginePath);
}

CEnginePipe::~CEnginePipe() {
    SendExit();
    m_child.EndInBackground(kExitGraceMs);
}

int CEnginePipe::StartProcess(const QString& enginePath) {
    const CChildProcess::StartResult result = m_child.Start(QFile::encodeName(enginePath).toStdString());
    if (result == CChildProcess::kStarted)
        return 1;
    if (result == CChildProcess::kNoPipes)
        Report(kTextPipeFailed);
    Report(kTextStartFailed);
    return 0;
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
    if (!m_bInputBroken && m_child.Write(text, static_cast<int>(std::strlen(text)), kAckTimeoutMs))
        return true;
    m_bInputBroken = true;
    return false;
}

int CEnginePipe::Receive(char* buffer, int size) {
    if (buffer != nullptr && size > 0)
        return ReadReply(buffer, size, 0) == kReadOk ? 1 : 0;
    if (buffer != nullptr || size != 0)
        return 0;

    // An engine whose output has ended fails at once; a silent one after the acknowledgement time.
    char ack[kAckBytes + 1] = {};
    if (ReadReply(ack, kAckBytes, m_pOwner ? m_pOwner->AckTimeoutMs() : kAckTimeoutMs) != kReadOk) {
        Report(kTextReadFailed);
        return 0;
    }
    return 1;
}

CEnginePipe::ReadOutcome CEnginePipe::ReadReply(char* buffer, int size, int ms) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const int n = m_child.Read(buffer, size);
        if (n > 0) {
            buffer[n] = '\0';
            MirrorLine(buffer);
            return kReadOk;
        }
        if (n < 0)
            return kReadEnded;
        const qint64 left = ms - timer.elapsed();
        if (left <= 0)
            return kReadTimedOut;
        if (!m_child.WaitReadable(static_cast<int>(std::min<qint64>(left, kWaitSliceMs))) && m_pOwner)
            m_pOwner->KeepPainting();
    }
}

bool CEnginePipe::WaitForOutput(int ms) { return m_child.WaitReadable(ms); }

void CEnginePipe::Terminate() {
    m_bTerminated = true;
    m_child.Kill();
}

bool CEnginePipe::IsRunning() const { return m_child.IsRunning(); }

bool CEnginePipe::OutputEnded() const { return m_child.OutputEnded(); }

std::string CEnginePipe::HowEnded() const {
    int value = 0;
    switch (m_child.HowEnded(&value)) {
    case CChildProcess::kExited:
        return "exited with code " + std::to_string(value);
    case CChildProcess::kSignalled:
        return "killed by signal " + std::to_string(value);
    case CChildProcess::kNotEnded:
        break;
    }
    return {};
}

void CEnginePipe::WaitForEnginesToEnd() { CChildProcess::WaitForBackgroundEnds(); }

void CEnginePipe::SendExit() {
    MirrorLine(kLineExit);
    // An engine ended on purpose has no reader left; that is no failure to report.
    if (!m_bTerminated && !Write(kLineExit))
        Report(kTextWriteFailed);
    // The engine sees the end of its input; nothing more is read from it.
    m_child.CloseInput();
    m_child.CloseOutput();
}

void CEnginePipe::Report(const char* text) {
    if (m_pOwner)
        m_pOwner->ShowMessage(text);
}
