// The seat client's checks before it connects.
#include "tools/seat/seatsetup.h"

#include "engine/childchannel.h"
#include "engine/childprocess.h"
#include "engine/remotewire.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QNetworkInterface>

namespace {

// Loopback counts at once; any other address must equal one of this machine's interface addresses,
// so a resolved name still needs a local address to pass.
bool IsThisMachine(const QHostAddress& address) {
    if (address.isLoopback())
        return true;
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    const QHostAddress plain = mapped ? QHostAddress(v4) : address;
    return QNetworkInterface::allAddresses().contains(plain);
}

} // namespace

bool ReadTokenFile(const std::string& path, QByteArray& token, std::string& error, std::string& warning) {
    const QString name = QFile::decodeName(path.c_str());
    QFile file(name);
    if (!QFileInfo(name).isFile() || !file.open(QIODevice::ReadOnly)) {
        error = "the token file " + path + " " + SeatFileProblem(name);
        return false;
    }
    // Only the first line is read, and at most a few bytes past kMaxTokenBytes, so a large file is
    // never loaded whole; trimmed() drops the line end and surrounding whitespace.
    token = file.readLine(kMaxTokenBytes + 2).trimmed();
    // A readable-by-others file only sets the warning: the token is still returned and the call
    // succeeds.
    if (file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther))
        warning = "the token file " + path + " can be read by other users of this machine: chmod 600 " + path;
    return true;
}

bool ReadPinnedCertificates(const QString& path, QList<QSslCertificate>& pinned, std::string& error) {
    const std::string where = path.toStdString();
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        error = "the certificate file " + where + " " + SeatFileProblem(path);
        return false;
    }
    // Every PEM certificate in the file is taken, not only the first.
    pinned = QSslCertificate::fromDevice(&file, QSsl::Pem);
    if (pinned.isEmpty() || pinned.front().isNull()) {
        error = "no PEM certificate in " + where;
        return false;
    }
    // Each certificate is checked against the current UTC time; a single one outside its dates
    // refuses the whole file, even when others are valid.
    for (const QSslCertificate& certificate : pinned) {
        const std::string dates = CertificateDatesProblem(
            certificate.effectiveDate(), certificate.expiryDate(), QDateTime::currentDateTimeUtc());
        if (!dates.empty()) {
            error =
                "the certificate in " + where + " " + dates + ": ask the organiser for the runner's new one";
            return false;
        }
    }
    return true;
}

bool FindEngineProgram(const std::string& program, std::string& file, std::string& error) {
    CChildCommand command;
    command.m_strProgram = program;
    // Success is only kStarted; any other result is converted by EngineStartOf and described
    // through ProgramProblem with the file and interpreter that were found.
    const CChildProcess::CProgramFile found = CChildProcess::FindProgram(command, true);
    if (found.m_nResult == CChildProcess::kStarted) {
        file = found.m_strFile;
        return true;
    }
    error = "cannot start the engine program " + program + ": " +
            ProgramProblem(EngineStartOf(found.m_nResult), program, found.m_strFile, found.m_strInterpreter);
    return false;
}

// The runner's reasons; only the advice for a file without its run bit names this client's command line.
std::string ProgramProblem(EngineStart result, const std::string& program, const std::string& file,
                           const std::string& interpreter) {
    // A file found without its run bit gets this client's own advice; every other result is
    // described by StartProblem with a command built from the program name alone.
    if (result == kEngineNotExecutable)
        return "\"" + file + "\" may not be run: make it runnable with chmod +x " + file +
               ", or name its interpreter first (python3 " + file + ")";
    CChildCommand command;
    command.m_strProgram = program;
    return StartProblem(result, command, file, interpreter);
}

bool CheckClearTarget(const QString& host, bool insecure, QHostAddress& address, std::string& error) {
    QList<QHostAddress> found;
    if (QHostAddress literal; literal.setAddress(host))
        found.push_back(literal);
    else if (host == QLatin1String("localhost"))
        found.push_back(QHostAddress(QHostAddress::LocalHost));
    else
        found = QHostInfo::fromName(host).addresses();
    if (found.isEmpty()) {
        error = "cannot find the runner's host " + host.toStdString();
        return false;
    }
    // The first address is the one connected to; it is set even when the check below refuses.
    address = found.front();
    if (insecure)
        return true;
    for (const QHostAddress& each : found)
        if (!IsThisMachine(each)) {
            error = "without --tls-ca the token goes only to this machine, and " + host.toStdString() +
                    " is another: give --tls-ca FILE with the organiser's certificate, or --insecure to send "
                    "the token and the games in clear across the network";
            return false;
        }
    return true;
}
