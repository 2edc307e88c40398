/*
 * Runs a private cupsd whose queues save each job to disk, and reads those jobs back for a test.
 * The constructor writes the configuration and the capture script, starts the scheduler and polls
 * until it answers; only then can queues be added. A job passes from the scheduler to the script,
 * which puts it in the queue's folder, and the reading methods just list that folder. Failures are
 * not thrown: they leave their text in error_. Freezing and stopping act on the child process by
 * signal.
 */
#include "support/print_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <csignal>

namespace {

// Writes each job's document to "<folder>/<time>-<job id>" (the queue's device URI is
// capture:<folder>), through a temporary name so that a reader never sees half a file,
// and the job's options beside it as "options-<time>-<job id>".
const char *const kCaptureBackend = R"sh(#!/bin/sh
if [ $# -eq 0 ]; then
    echo 'direct capture "Unknown" "Tavolix test capture"'
    exit 0
fi
dir="${DEVICE_URI#capture:}"
out="$dir/$(date +%s%N)-$1"
printf '%s' "$5" > "$dir/options-$(basename "$out")"
if [ -n "$6" ]; then cat "$6" > "$out.part"; else cat > "$out.part"; fi || exit 1
mv "$out.part" "$out"
)sh";

// Rights are set after writing, and a short write counts as failure just as a failed open does.
bool write_file(const QString &path, const QByteArray &bytes, QFile::Permissions permissions)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()
           && file.setPermissions(permissions);
}

} // namespace

QString PrintServer::path(const QString &name) const { return QDir(dir_.path()).filePath(name); }

QString PrintServer::socket_path() const { return path(QStringLiteral("cups.sock")); }

PrintServer::PrintServer()
{
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return;
    }
    // cupsd checks that what it runs belongs to root and is not writable by others.
    QFile(dir_.path()).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                      | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    // mkpath creates missing parents too, so "bin/backend" also makes "bin".
    for (const char *folder : {"etc", "bin/backend", "bin/daemon", "bin/filter", "spool/tmp", "cache", "state", "log",
                               "captured", "ssl"})
        QDir().mkpath(path(QString::fromLatin1(folder)));
    // cupsd runs a backend as root when neither group nor others have rights on it, so the script
    // can write to the queue folders whatever their owner.
    const QFile::Permissions exec_only_root = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    bool ok = write_file(path(QStringLiteral("bin/backend/capture")), kCaptureBackend, exec_only_root);
    // The scheduler starts every backend through its helper.
    ok = ok && QFile::link(QStringLiteral("/usr/lib/cups/daemon/cups-exec"), path(QStringLiteral("bin/daemon/cups-exec")));
    // Every path the scheduler writes to is placed under the temporary folder; only its shared
    // data comes from the system.
    const QString files_conf = QStringLiteral("ServerRoot %1/etc\n"
                                              "ServerBin %1/bin\n"
                                              "DataDir /usr/share/cups\n"
                                              "DocumentRoot /usr/share/cups/doc-root\n"
                                              "RequestRoot %1/spool\n"
                                              "TempDir %1/spool/tmp\n"
                                              "CacheDir %1/cache\n"
                                              "StateDir %1/state\n"
                                              "ServerKeychain %1/ssl\n"
                                              "ErrorLog %1/log/error_log\n"
                                              "AccessLog %1/log/access_log\n"
                                              "PageLog %1/log/page_log\n"
                                              "Printcap %1/state/printcap\n"
                                              "FileDevice No\n"
                                              "SystemGroup root\n")
                                   .arg(dir_.path());
    // Access needs no password, so lpadmin and cupsreject run unattended. With abort-job, a job
    // whose backend fails is dropped and the queue goes on with the next one.
    const QString conf = QStringLiteral("Listen %1\n"
                                        "LogLevel warn\n"
                                        "Browsing No\n"
                                        "BrowseLocalProtocols none\n"
                                        "DefaultShared No\n"
                                        "WebInterface No\n"
                                        "DefaultAuthType None\n"
                                        "ErrorPolicy abort-job\n"
                                        "PreserveJobHistory No\n"
                                        "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                        "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                             .arg(socket_path());
    const QFile::Permissions conf_rights = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    ok = ok && write_file(path(QStringLiteral("etc/cups-files.conf")), files_conf.toUtf8(), conf_rights)
         && write_file(path(QStringLiteral("etc/cupsd.conf")), conf.toUtf8(), conf_rights);
    if (!ok) {
        error_ = QStringLiteral("could not write the server's files in ") + dir_.path();
        return;
    }

    cupsd_ = std::make_unique<QProcess>();
    cupsd_->setProcessChannelMode(QProcess::MergedChannels);
    // -f keeps cupsd in the foreground, so the process held here is the scheduler itself and the
    // signals sent later reach it.
    cupsd_->start(QStringLiteral("/usr/sbin/cupsd"), {QStringLiteral("-f"), QStringLiteral("-c"), path(QStringLiteral("etc/cupsd.conf")),
                                                      QStringLiteral("-s"), path(QStringLiteral("etc/cups-files.conf"))});
    if (!cupsd_->waitForStarted(10000)) {
        error_ = QStringLiteral("cupsd did not start: ") + cupsd_->errorString();
        return;
    }
    // Set before the first lpstat call, because the tools inherit this environment and find the
    // private socket through it.
    qputenv("CUPS_SERVER", socket_path().toUtf8());
    QElapsedTimer clock;
    clock.start();
    // Ends early when cupsd exits, for instance over a bad configuration, instead of using up the
    // 15 seconds.
    while (clock.elapsed() < 15000 && cupsd_->state() == QProcess::Running) {
        // lpstat -r exits with 0 either way; only its words tell.
        QString said;
        if (QFileInfo::exists(socket_path()) && run_tool(QStringLiteral("lpstat"), {QStringLiteral("-r")}, &said)
            && said.trimmed() == QLatin1String("scheduler is running")) {
            running_ = true;
            return;
        }
        QThread::msleep(50);
    }
    // The scheduler's own output and its error log are joined, as the reason may be in either.
    QFile log(path(QStringLiteral("log/error_log")));
    log.open(QIODevice::ReadOnly);
    error_ = QStringLiteral("cupsd did not answer: ") + QString::fromUtf8(cupsd_->readAll() + log.readAll());
}

PrintServer::~PrintServer()
{
    // Stopping comes first: the members are destroyed after this body, and with them the temporary
    // folder that the scheduler works in.
    stop();
    // A server that is gone is one the program must not find by accident.
    qputenv("CUPS_SERVER", path(QStringLiteral("no-server.sock")).toUtf8());
}

// Succeeds only if the tool ends by itself within 15 seconds with exit code 0. `output` is filled
// either way, while error_ changes only on failure and so keeps the latest one.
bool PrintServer::run_tool(const QString &program, const QStringList &args, QString *output)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, args);
    const bool done = tool.waitForFinished(15000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    const QString said = QString::fromUtf8(tool.readAll());
    if (output)
        *output = said;
    if (!done)
        error_ = program + QStringLiteral(" ") + args.join(QLatin1Char(' ')) + QStringLiteral(": ") + said;
    return done;
}

bool PrintServer::add_queue(const QString &name)
{
    const QString folder = path(QStringLiteral("captured/") + name);
    // The folder must exist before the first job, since the capture script writes into it without
    // creating it.
    QDir().mkpath(folder);
    // -E has to follow -p: there it enables the queue and accepts jobs, whereas before it would
    // ask for encryption.
    return run_tool(QStringLiteral("lpadmin"), {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                                                QStringLiteral("capture:") + folder});
}

bool PrintServer::reject_jobs(const QString &name, const QString &reason)
{
    return run_tool(QStringLiteral("cupsreject"), {QStringLiteral("-r"), reason, name});
}

QList<QByteArray> PrintServer::jobs(const QString &queue) const
{
    return captured(queue, QString());
}

QStringList PrintServer::job_options(const QString &queue) const
{
    QStringList out;
    for (const QByteArray &options : captured(queue, QStringLiteral("options-")))
        out << QString::fromUtf8(options);
    return out;
}

// Gives file contents, oldest first, for documents (empty prefix) or for options. Both kinds are
// filtered and sorted by the same job names, so that an index in one list can be matched with the
// other. A queue without a folder gives an empty list.
QList<QByteArray> PrintServer::captured(const QString &queue, const QString &prefix) const
{
    QDir folder(path(QStringLiteral("captured/") + queue));
    QStringList names = folder.entryList(QDir::Files);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&](const QString &n) {
                                   // Document names start with the digits of their time, which
                                   // tells them from "options-" files when no prefix is given.
                                   const bool wanted = prefix.isEmpty() ? n.at(0).isDigit() : n.startsWith(prefix);
                                   return !wanted || n.endsWith(QLatin1String(".part"));
                               }),
                names.end());
    // Without the prefix, an options file has exactly the name of its document, which the check
    // and the sort below rely on.
    for (QString &name : names)
        name.remove(0, prefix.size());
    // Options are written before their document: only those of finished jobs count.
    if (!prefix.isEmpty())
        names.erase(std::remove_if(names.begin(), names.end(), [&](const QString &n) { return !folder.exists(n); }),
                    names.end());
    // Sorted by the number before the first dash: "900-12" comes before "1000-3", which a
    // comparison as text would reverse.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.section(QLatin1Char('-'), 0, 0).toLongLong() < b.section(QLatin1Char('-'), 0, 0).toLongLong();
    });
    QList<QByteArray> out;
    for (const QString &name : names) {
        QFile file(folder.filePath(prefix + name));
        // A file that cannot be opened still adds an empty entry, so the positions of the others
        // do not shift.
        out << (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return out;
}

// `count` is the total since the queue's folder was made, not the number of new jobs: after two
// prints, waiting for a third takes 3. Zero returns true at once.
bool PrintServer::wait_for_jobs(const QString &queue, int count, int timeout_ms) const
{
    QElapsedTimer clock;
    clock.start();
    while (jobs(queue).size() < count) {
        if (clock.elapsed() > timeout_ms)
            return false;
        QThread::msleep(50);
    }
    return true;
}

void PrintServer::freeze()
{
    if (cupsd_ && cupsd_->state() == QProcess::Running) {
        ::kill(pid_t(cupsd_->processId()), SIGSTOP);
        // Remembered so that resume() sends its signal only to a scheduler that was frozen here.
        frozen_ = true;
    }
}

void PrintServer::resume()
{
    if (cupsd_ && frozen_) {
        ::kill(pid_t(cupsd_->processId()), SIGCONT);
        frozen_ = false;
    }
}

// Does nothing when the scheduler was never started or has already ended, so the destructor may
// call it again after a test has.
void PrintServer::stop()
{
    if (!cupsd_ || cupsd_->state() == QProcess::NotRunning)
        return;
    // A frozen process would not act on the terminate request until continued, and the wait below
    // would run its full 10 seconds.
    resume();
    cupsd_->terminate();
    if (!cupsd_->waitForFinished(10000)) {
        cupsd_->kill();
        cupsd_->waitForFinished(5000);
    }
    running_ = false;
}
