// What the seat client checks before it connects, each refusal in the entrant's words: the token file,
// the organiser's certificate, the engine program, and where a token may go without TLS.
#pragma once

#include "engine/channel.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QSslCertificate>
#include <QString>

#include <string>

// The token: the first line of `path`. `warning` is set when other users of this machine may read it.
bool ReadTokenFile(const std::string& path, QByteArray& token, std::string& error, std::string& warning);
// The organiser's certificates in the PEM file `path`, each of them valid now.
bool ReadPinnedCertificates(const QString& path, QList<QSslCertificate>& pinned, std::string& error);
// The program the entrant names, as it would be started: its absolute path, or why it cannot be.
bool FindEngineProgram(const std::string& program, std::string& file, std::string& error);
// Why a program could not be started, with the reasons the runner gives for a local one.
std::string ProgramProblem(EngineStart result, const std::string& program, const std::string& file,
                           const std::string& interpreter = {});
// Without TLS a token goes only to this machine: `host` must be one of its addresses (or a name of one),
// unless `insecure`. `address` is then the one to connect to.
bool CheckClearTarget(const QString& host, bool insecure, QHostAddress& address, std::string& error);
