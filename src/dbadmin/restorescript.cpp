/*
 * Runs an external restore script while the database connection is closed and turns the way it
 * ends into a Notice. restoreWithScript disconnects, calls runRestoreScript and connects again;
 * checkRestoreScript touches neither the connection nor the files, so it can run beforehand. In
 * these functions nullopt means that nothing failed.
 */
#include "dbadmin/restorescript.h"

#include "app/appcontext.h"
#include "runtime/fileops.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

namespace vemb {

QString restoreScriptPath() { return vemb::appFile(QString::fromLatin1(kRestoreScript)); }

bool isOldBackupFileName(const QString &bareName) {
    return bareName.trimmed() == QString::fromLatin1(kOldBackupFileName);
}

QString oldBackupPath(const QString &dir) {
    return rt::joinPath(dir.trimmed(), QString::fromLatin1(kOldBackupFileName));
}

std::optional<Notice> checkRestoreScript(const QString &script, const QString &backupFile) {
    if (!rt::fileExists(script))
        return Notice{QStringLiteral("系统信息"),
                      QStringLiteral("没有找到数据恢复程序 %1，不能进行数据恢复。").arg(script)};
    if (!rt::fileExists(backupFile))
        return Notice{QStringLiteral("系统信息"), QStringLiteral("备份数据文件不存在：%1").arg(backupFile)};
    return std::nullopt;
}

std::optional<Notice> runRestoreScript(const QString &script, const QString &backupFile, int timeoutMs) {
    QProcess p;
    p.setWorkingDirectory(QFileInfo(script).absolutePath());
    // A script that asks for input reads end of file at once instead of waiting for ever.
    p.setStandardInputFile(QProcess::nullDevice());
    // Error output joins normal output, so readAll below returns both for the failure text.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // A script without the execute bit is read by the system shell as a
    // file; its argument still goes as a separate argument.
    if (QFileInfo(script).isExecutable())
        p.start(script, {backupFile});
    else
        p.start(QStringLiteral("/bin/sh"), {script, backupFile});
    if (!p.waitForStarted(10000))
        return Notice{QStringLiteral("错误"),
                      QStringLiteral("数据恢复程序 %1 不能启动：%2").arg(script, p.errorString()), rt::Icon::StopSign};

    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (timeoutMs > 0)
        timer.start(timeoutMs);
    // A short script may have ended before finished was connected; the loop would then wait for a
    // signal that has already passed.
    if (p.state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    // The timer quits the loop too, so leaving the loop does not prove that the script has ended.
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(5000);
        return Notice{QStringLiteral("错误"), QStringLiteral("数据恢复程序 %1 运行超时，已被终止。").arg(script),
                      rt::Icon::StopSign};
    }
    // Keeps the end of the output: of 800 characters the first 300 are dropped.
    const QString output = QString::fromLocal8Bit(p.readAll()).trimmed().right(500);
    // Tested before the exit code, which means nothing for a process that crashed.
    if (p.exitStatus() != QProcess::NormalExit)
        return Notice{QStringLiteral("错误"), QStringLiteral("数据恢复程序 %1 异常结束。%2").arg(script, output),
                      rt::Icon::StopSign};
    if (p.exitCode() != 0)
        return Notice{QStringLiteral("错误"),
                      QStringLiteral("数据恢复程序 %1 执行失败（退出码 %2）。%3").arg(script, QString::number(p.exitCode()), output),
                      rt::Icon::StopSign};
    return std::nullopt;
}

std::optional<Notice> restoreWithScript(rt::Transaction &tr, const QString &script, const QString &backupFile,
                                        int timeoutMs) {
    tr.Disconnect();
    std::optional<Notice> failed = runRestoreScript(script, backupFile, timeoutMs);
    // Tried after a failed script too, so that the program is not left unconnected without an
    // attempt. When both fail, the script's text comes first and the reconnect's on the line below
    // it.
    if (tr.Connect() != 0) {
        QString text = QStringLiteral("数据库重新连接失败：%1").arg(tr.SQLErrText);
        if (failed)
            text = failed->text + u'\n' + text;
        return Notice{QStringLiteral("错误"), text, rt::Icon::StopSign};
    }
    return failed;
}

} // namespace vemb
