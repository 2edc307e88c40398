#include "database/store_locator.h"

#include "config.h"

#include <libpq-fe.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <stdexcept>

namespace {

QString conf_value(PQconninfoOption *options, const char *keyword)
{
    for (PQconninfoOption *o = options; o && o->keyword; ++o)
        if (qstrcmp(o->keyword, keyword) == 0 && o->val && *o->val)
            return QString::fromUtf8(o->val);
    return QString();
}

} // namespace

bool is_server_locator(const QString &locator)
{
    return locator.startsWith(QLatin1String("postgresql://")) || locator.startsWith(QLatin1String("postgres://"));
}

QString store_conf_path() { return QDir(Config::USER_DATA_DIR()).filePath(QStringLiteral("store.conf")); }

QString resolve_store_locator(const QString &given)
{
    if (!given.isEmpty())
        return given;
    const QString from_env = qEnvironmentVariable("TAVOLIX_DATABASE_URL");
    if (!from_env.isEmpty())
        return from_env;
    QFile conf(store_conf_path());
    if (conf.open(QIODevice::ReadOnly)) {
        const QString line = QString::fromUtf8(conf.readLine()).trimmed();
        if (!line.isEmpty())
            return line;
    }
    return Config::DATABASE_URI();
}

void write_store_conf(const QString &locator)
{
    QSaveFile file(store_conf_path());
    auto fail = [&file] {
        return std::runtime_error(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file.fileName()), file.errorString()).toStdString());
    };
    if (!file.open(QIODevice::WriteOnly))
        throw fail();
    // Owner-only before anything is written: the URL may hold a password.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(locator.toUtf8() + '\n');
    if (!file.commit())
        throw fail();
    QFile::setPermissions(store_conf_path(), QFile::ReadOwner | QFile::WriteOwner);
}

void remove_store_conf()
{
    QFile conf(store_conf_path());
    if (conf.exists() && !conf.remove())
        throw std::runtime_error(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(conf.fileName()), conf.errorString()).toStdString());
}

QString redacted_locator(const QString &locator)
{
    if (!is_server_locator(locator))
        return locator;
    QString shown = locator;
    // scheme://user:password@host
    static const QRegularExpression userinfo(QStringLiteral("^(postgres(?:ql)?://[^:/@?#]*):[^@/?#]*@"));
    shown.replace(userinfo, QStringLiteral("\\1:***@"));
    static const QRegularExpression parameter(QStringLiteral("([?&]password=)[^&#]*"), QRegularExpression::CaseInsensitiveOption);
    shown.replace(parameter, QStringLiteral("\\1***"));
    return shown;
}

ServerPlace server_place(const QString &locator)
{
    ServerPlace place;
    char *error = nullptr;
    PQconninfoOption *given = PQconninfoParse(locator.toUtf8().constData(), &error);
    PQfreemem(error);
    PQconninfoOption *defaults = PQconndefaults();
    auto value = [&](const char *keyword) {
        const QString own = conf_value(given, keyword);
        return own.isEmpty() ? conf_value(defaults, keyword) : own;
    };
    place.host = value("host");
    if (place.host.isEmpty())
        place.host = value("hostaddr");
    if (place.host.isEmpty())
        place.host = QStringLiteral("localhost");
    place.port = value("port");
    if (place.port.isEmpty())
        place.port = QStringLiteral("5432");
    place.database = value("dbname");
    if (place.database.isEmpty())
        place.database = value("user");
    PQconninfoFree(given);
    PQconninfoFree(defaults);
    return place;
}

QString server_unreachable_text(const QString &locator, const QString &reason)
{
    const ServerPlace place = server_place(locator);
    return QStringLiteral("Cannot reach the database server at %1:%2 (database %3): %4")
        .arg(place.host, place.port, place.database, reason);
}
