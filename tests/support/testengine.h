// The scripted test engine (tests/engine/scriptengine.cpp) as a test sees it: write its script, start
// consoles or links on it, read back every line it received.
#pragma once

#include "engine/enginepipe.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <string>

class CTestEngine {
public:
    CTestEngine() {
        qputenv("KARVELON_TEST_SCRIPT", QFile::encodeName(m_dir.filePath("script.txt")));
        qputenv("KARVELON_TEST_RECORD", QFile::encodeName(m_dir.filePath("received.txt")));
        qputenv("KARVELON_TEST_NOTES", QFile::encodeName(m_dir.filePath("notes.txt")));
        Script("");
    }

    static QString Path() { return QStringLiteral(SCRIPT_ENGINE_PATH); }

    // The script for engines started from now on.
    void Script(const std::string& text) {
        QFile file(m_dir.filePath("script.txt"));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text.data(), static_cast<qint64>(text.size()));
    }

    // Every line the engines received so far, as they came. Engines already released are awaited first,
    // as they end in the background, so their record is complete.
    std::string Received() const {
        CEnginePipe::WaitForEnginesToEnd();
        return ReadAll("received.txt");
    }
    // What the engines noted of their insides: "helper PID" lines, a flood's "flooded N".
    std::string Notes() const { return ReadAll("notes.txt"); }

private:
    std::string ReadAll(const char* name) const {
        QFile file(m_dir.filePath(QString::fromUtf8(name)));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll().toStdString();
    }

    QTemporaryDir m_dir;
};

// Each test runs in a fresh working directory, where the console keeps Gamelog.log and its deal sets.
class CWorkingDir {
public:
    CWorkingDir() : m_old(QDir::currentPath()) { QDir::setCurrent(m_dir.path()); }
    ~CWorkingDir() { QDir::setCurrent(m_old); }
    QString Path() const { return m_dir.path(); }

    std::string ReadFile(const char* name) const {
        QFile file(m_dir.filePath(QString::fromUtf8(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

private:
    QTemporaryDir m_dir;
    QString m_old;
};
