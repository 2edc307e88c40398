#include "support/memory_limit.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <sys/resource.h>

namespace memory_limit {

namespace {

constexpr const char *kChildVariable = "TAVOLIX_MEMORY_LIMITED_CHILD";
constexpr int kChildTimeoutMs = 300000;

// What the process maps now (VmSize), in bytes; 0 when it cannot be read.
qint64 mapped_bytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

} // namespace

bool in_child() { return qEnvironmentVariableIsSet(kChildVariable); }

ChildRun run_in_child(const QList<QPair<QByteArray, QByteArray>> &environment)
{
    QString test = QString::fromLatin1(QTest::currentTestFunction());
    if (const char *tag = QTest::currentDataTag(); tag && *tag)
        test += QLatin1Char(':') + QString::fromUtf8(tag);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    // One malloc arena: a thread of Qt's own would otherwise reserve 64 MB of address
    // space for its arena and meet the limit at random.
    env.insert(QStringLiteral("MALLOC_ARENA_MAX"), QStringLiteral("1"));
    for (const auto &[name, value] : environment)
        env.insert(QString::fromUtf8(name), QString::fromUtf8(value));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {test});
    ChildRun run;
    if (!child.waitForFinished(kChildTimeoutMs)) {
        child.kill();
        child.waitForFinished();
        run.output = QStringLiteral("the child did not finish in time\n");
    }
    run.output += QString::fromLocal8Bit(child.readAll());
    // Passed, and the function itself ran: a misspelt name would run nothing.
    const QRegularExpression ran(QStringLiteral("^PASS +: \\S+::%1\\(").arg(QString::fromLatin1(QTest::currentTestFunction())),
                                 QRegularExpression::MultilineOption);
    run.passed = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 && run.output.contains(ran);
    return run;
}

void apply(qint64 margin_bytes)
{
    const qint64 now = mapped_bytes();
    QVERIFY2(now > 0, "cannot read what the process maps");
    rlimit limit{};
    QVERIFY2(getrlimit(RLIMIT_AS, &limit) == 0, "cannot read the address space limit");
    limit.rlim_cur = rlim_t(now + margin_bytes); // the hard limit stays, so that lift() can undo it
    QVERIFY2(setrlimit(RLIMIT_AS, &limit) == 0, "cannot limit the address space");
}

void lift()
{
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_AS, &limit);
}

} // namespace memory_limit
