// Runs the built fermalux-cli as a user would and collects what it printed.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

struct TRun {
    int fExit = -1; // -1: did not finish in time or crashed
    QString fOut;
    QString fErr;
};

inline TRun runCli(const QStringList& args, int timeoutMs = 300000) {
    QProcess p;
    p.start(QStringLiteral(FMX_CLI_PATH), args);
    TRun r;
    if (!p.waitForFinished(timeoutMs)) return r;
    r.fExit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.fOut = QString::fromUtf8(p.readAllStandardOutput());
    r.fErr = QString::fromUtf8(p.readAllStandardError());
    return r;
}
