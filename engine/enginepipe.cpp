// The engine child process and its two pipes, on QProcess: the console never calls the operating
// system itself, and the engine inherits nothing but its own ends of the pipes.
#include "engine/enginepipe.h"
#include "engine/lines.h"
#include "engine/messages.h"

#include <QFileInfo>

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
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(kExitGraceMs))
        Terminate();
}

int CEnginePipe::StartProcess(const QString& enginePath) {
    // Stderr goes where the console's own goes and is never read.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A relative path names a file in the working directory; the program search path is not used.
    m_process.setProgram(QFileInfo(enginePath).absoluteFilePath());
    m_process.setArguments({});
    m_process.start(QIODevice::ReadWrite);
    if (m_process.waitForStarted())
        return 1;
    if (m_process.errorString().contains(QLatin1String("pipe"), Qt::CaseInsensitive))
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

// One write of the whole line. A dead engine makes it fail (no signal kills the console); after one
// failure the engine's input counts as closed, so later lines fail at once instead of waiting.
bool CEnginePipe::Write(const char* text) {
    const qint64 length = static_cast<qint64>(std::strlen(text));
    if (!m_bInputBroken && m_process.state() == QProcess::Running &&
        m_process.write(text, length) == length && m_process.waitForBytesWritten(kAckTimeoutMs))
        return true;
    m_bInputBroken = true;
    return false;
}

int CEnginePipe::Receive(char* buffer, int size) {
    if (buffer != nullptr && size > 0) {
        if (!WaitForOutput(0))
            return 0;
        const qint64 n = m_process.read(buffer, size);
        buffer[std::max<qint64>(n, 0)] = '\0';
        MirrorLine(buffer);
        return 1;
    }
    if (buffer != nullptr || size != 0)
        return 0;

    // An engine that has ended fails at once; a silent one after the acknowledgement time.
    const int timeoutMs = m_pOwner ? m_pOwner->AckTimeoutMs() : kAckTimeoutMs;
    bool waiting = m_process.bytesAvailable() > 0;
    for (int waited = 0; !waiting && IsRunning() && waited < timeoutMs; waited += kWaitSliceMs) {
        waiting = WaitForOutput(std::min(kWaitSliceMs, timeoutMs - waited));
        if (!waiting && m_pOwner)
            m_pOwner->KeepPainting();
    }
    if (!waiting) {
        Report(kTextReadFailed);
        return 0;
    }
    char ack[kAckBytes + 1] = {};
    m_process.read(ack, kAckBytes);
    MirrorLine(ack);
    return 1;
}

bool CEnginePipe::WaitForOutput(int ms) {
    if (m_process.bytesAvailable() > 0)
        return true;
    if (m_process.state() != QProcess::Running)
        return false;
    m_process.waitForReadyRead(ms);
    return m_process.bytesAvailable() > 0;
}

void CEnginePipe::Terminate() {
    m_bTerminated = true;
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(-1);
}

bool CEnginePipe::IsRunning() const { return m_process.state() == QProcess::Running; }

bool CEnginePipe::OutputEnded() const {
    return m_process.state() == QProcess::NotRunning && m_process.bytesAvailable() == 0;
}

void CEnginePipe::SendExit() {
    MirrorLine(kLineExit);
    // An engine ended on purpose has no reader left; that is no failure to report.
    if (!m_bTerminated && !Write(kLineExit))
        Report(kTextWriteFailed);
    // The engine sees the end of its input; nothing more is read from it.
    m_process.closeWriteChannel();
    m_process.closeReadChannel(QProcess::StandardOutput);
}

void CEnginePipe::Report(const char* text) {
    if (m_pOwner)
        m_pOwner->ShowMessage(text);
}
