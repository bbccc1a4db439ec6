// One engine at a table.
#include "match/seatlink.h"

#include "engine/errorlog.h"
#include "engine/wakeup.h"

#include <QDir>
#include <QFile>

namespace {

// A name fit for a file name: anything but letters, digits, '.', '-' and '_' becomes '_'.
QString FileSafe(const std::string& name) {
    QString safe = QString::fromStdString(name);
    for (QChar& c : safe)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-') ||
              c == QLatin1Char('_')))
            c = QLatin1Char('_');
    return safe;
}

} // namespace

CSeatLink::CSeatLink(const CSeatEngine& engine, int table, const QString& logDir, long long errorLogBytes,
                     int answerTimeoutMs, CEngineFactory& factory)
    : m_engine(engine), m_nTable(table), m_nTimeoutMs(answerTimeoutMs), m_factory(factory) {
    const QDir logs(logDir);
    // For table 3 and engine "My Bot" this gives "table3-My_Bot", with the conversation in its
    // .log and standard error in its .stderr.log.
    const QString name = QStringLiteral("table%1-%2").arg(table).arg(FileSafe(engine.m_strName));
    // With no log folder m_strLogFile stays empty, and that empty name is what Start() hands the
    // pipe.
    if (!logDir.isEmpty())
        m_strLogFile = logs.filePath(name + QStringLiteral(".log"));
    // An engine run elsewhere keeps its standard error on its own machine. Without logs its last lines are
    // still kept in memory, to say why it failed.
    if (m_factory.RunsHere(engine))
        m_pErrorLog = std::make_shared<CErrorLog>(
            logDir.isEmpty()
                ? std::string()
                : QFile::encodeName(logs.filePath(name + QStringLiteral(".stderr.log"))).toStdString(),
            errorLogBytes);
}

EngineStart CSeatLink::Start(CWakeup& wakeup) {
    // Cleared first, so a start that succeeds after an earlier failure reports none.
    m_strStartFailure.clear();
    std::unique_ptr<CEngineChannel> channel = m_factory.MakeChannel(m_engine, m_nTable, m_pErrorLog);
    if (channel == nullptr) {
        m_strStartFailure = "cannot start engine " + m_engine.m_strName + ": it has no place to run";
        return kEngineNotStarted;
    }
    channel->WakeOn(&wakeup);
    // The channel is moved into the pipe below, so this reference stays valid only while m_pPipe
    // holds it; StartFailure() is therefore read before the pipe is reset.
    const CEngineChannel& started = *channel;
    m_pPipe = std::make_unique<CEnginePipe>(std::move(channel), this);
    m_pPipe->SetLogFile(m_strLogFile);
    // Reset at every start, so an engine started afresh after a break is sent its version line
    // again.
    m_bFresh = true;
    m_bBroken = false;
    const EngineStart result = m_pPipe->StartResult();
    // On a failed start the pipe is dropped, so Running() turns false and End() has nothing to
    // end.
    if (result != kEngineStarted) {
        m_strStartFailure = started.StartFailure(m_engine.m_strName, result);
        m_pPipe.reset();
    }
    return result;
}

void CSeatLink::Mark(const std::string& text) {
    if (m_pPipe != nullptr)
        m_pPipe->Mark(text);
}

std::vector<std::string> CSeatLink::ErrorLines(int count) {
    return m_pErrorLog != nullptr ? m_pErrorLog->LastLines(count) : std::vector<std::string>();
}

// Does nothing if the engine never started or was already ended.
void CSeatLink::End() {
    if (m_pPipe == nullptr)
        return;
    m_pPipe->Terminate();
    m_pPipe.reset();
}

bool CSeatLink::LostBetweenGames() const {
    // True only while the pipe is still held but no longer running, and only when it ended by a
    // lost link.
    return m_pPipe != nullptr && !m_pPipe->IsRunning() && m_pPipe->HowEnded().m_nHow == kEndLinkLost;
}
