/*
 * Runs the external pg_dump program on the server store and reports its outcome as an exit code
 * with one line of text. It first checks that the program and a usable file name exist, then
 * splits the password from the locator, starts the process and waits for its end. The first line
 * of the program's error output becomes the reason shown on failure.
 */
#include "database/postgres/pg_dump.h"

#include "database/store_locator.h"

#include <libpq-fe.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <ostream>

namespace {

// The locator without its password, and the password apart.
QString without_password(const QString &locator, QString *password)
{
    // libpq's own parser reads the password, so percent-escapes in the URL arrive decoded. For a
    // locator it cannot parse it returns null, the loop is skipped and the password stays empty.
    char *error = nullptr;
    PQconninfoOption *options = PQconninfoParse(locator.toUtf8().constData(), &error);
    PQfreemem(error);
    for (PQconninfoOption *o = options; o && o->keyword; ++o)
        if (qstrcmp(o->keyword, "password") == 0 && o->val)
            *password = QString::fromUtf8(o->val);
    PQconninfoFree(options);
    QString plain = locator;
    // Keeps the user and drops the password: "user:pw@host" becomes "user@host".
    static const QRegularExpression userinfo(QStringLiteral("^(postgres(?:ql)?://[^:/@?#]*):[^@/?#]*@"));
    plain.replace(userinfo, QStringLiteral("\\1@"));
    static const QRegularExpression parameter(QStringLiteral("[?&]password=[^&#]*"), QRegularExpression::CaseInsensitiveOption);
    plain.remove(parameter);
    return plain;
}

} // namespace

int run_pg_dump(const QString &locator, const QString &file, std::ostream &out, std::ostream &err)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pg_dump"));
    if (program.isEmpty()) {
        err << "The backup needs PostgreSQL's pg_dump, which is not installed (Debian: apt install postgresql-client)."
            << std::endl;
        return 1;
    }
    const QFileInfo target(file);
    if (file.isEmpty() || target.isDir()) {
        err << "The backup needs a file name." << std::endl;
        return 1;
    }
    QString password;
    const QString plain = without_password(locator, &password);
    QProcess dump;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without a password in the locator, a PGPASSWORD already in the program's environment is left
    // as it is.
    if (!password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), password);
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    dump.setProcessEnvironment(env);
    dump.setProcessChannelMode(QProcess::SeparateChannels);
    // With --no-password, pg_dump fails when a password is missing; a prompt would leave the
    // unlimited wait below hanging.
    dump.start(program, {QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
                         QStringLiteral("--file=") + target.absoluteFilePath(), QStringLiteral("--dbname=") + plain});
    // -1 lifts QProcess's default limit of 30 seconds, which a large store could exceed.
    dump.waitForFinished(-1);
    if (dump.exitStatus() != QProcess::NormalExit || dump.exitCode() != 0) {
        QString reason = QString::fromLocal8Bit(dump.readAllStandardError()).trimmed().section(QLatin1Char('\n'), 0, 0);
        if (reason.isEmpty())
            reason = dump.errorString();
        err << "The backup could not be written: " << redacted_locator(reason).toStdString() << std::endl;
        return 1;
    }
    out << "Backup written to " << QDir::toNativeSeparators(target.absoluteFilePath()).toStdString() << std::endl;
    return 0;
}
