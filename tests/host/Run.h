#pragma once
// Runs a program of the project as a user runs it: a process of its own,
// its status, exit code and both outputs.

#include <QProcess>
#include <QProcessEnvironment>

namespace test {

struct HostRun {
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QString out;
    QString err;
};

inline HostRun runProgram(const QString& program, const QStringList& args, QProcessEnvironment env,
                          int timeoutMs = 180000, const QString& workingDirectory = {})
{
    QProcess p;
    p.setProcessEnvironment(env);
    if (!workingDirectory.isEmpty())
        p.setWorkingDirectory(workingDirectory);
    p.start(program, args);
    HostRun r;
    if (!p.waitForStarted(30000)) {
        r.err = QStringLiteral("not started: ") + p.errorString();
        return r;
    }
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(10000);
        r.err = QStringLiteral("timed out\n");
    }
    r.status = p.exitStatus();
    r.code = p.exitCode();
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err += QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

}  // namespace test
