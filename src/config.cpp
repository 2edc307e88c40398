#include "config.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

struct Paths
{
    QString user_data_dir;
    QString base_dir;
    QString db_path;
    QString database_uri;
    QString media_dir;
};

QString compute_user_data_dir()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\TavolixFood");
#else
    const QString overridden = qEnvironmentVariable("TAVOLIX_DATA_DIR");
    if (!overridden.isEmpty())
        return QDir::cleanPath(QDir::current().absoluteFilePath(overridden));
    QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (xdg.isEmpty() || QDir::isRelativePath(xdg))
        xdg = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(xdg + QStringLiteral("/TavolixFood"));
#endif
}

QString executable_dir()
{
#ifdef Q_OS_LINUX
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    const QString target = self.canonicalFilePath();
    if (!target.isEmpty())
        return QFileInfo(target).absolutePath();
#endif
    return QString();
}

// An installed build carries its resources in <prefix>/share/tavolix beside bin/. The
// build tree has share/tavolix beside the program (and so beside the tests' folders one
// level down), a link to the source tree's assets. No path of the machine that built the
// program is compiled in: an installed program never reads the build machine's files.
QString compute_base_dir()
{
    const QString exe_dir = executable_dir();
    if (exe_dir.isEmpty())
        return QString();
    const QString installed = QDir::cleanPath(exe_dir + QStringLiteral("/../share/tavolix"));
    const QString build_tree = QDir::cleanPath(exe_dir + QStringLiteral("/share/tavolix"));
    for (const QString &candidate : {installed, build_tree})
        if (QFileInfo::exists(candidate + QStringLiteral("/assets")))
            return candidate;
    return installed; // missing assets: the windows carry no icon of their own
}

Paths compute()
{
    Paths p;
    p.user_data_dir = compute_user_data_dir();
    p.base_dir = compute_base_dir();
    p.db_path = QDir::toNativeSeparators(p.user_data_dir + QStringLiteral("/database/pos.db"));
    p.database_uri = QStringLiteral("sqlite:///") + p.db_path;
    p.media_dir = QDir::toNativeSeparators(p.user_data_dir + QStringLiteral("/media"));
    return p;
}

Paths &paths()
{
    static Paths p = compute();
    return p;
}

} // namespace

QString Config::USER_DATA_DIR() { return paths().user_data_dir; }
QString Config::BASE_DIR() { return paths().base_dir; }
QString Config::DB_PATH() { return paths().db_path; }
QString Config::DATABASE_URI() { return paths().database_uri; }
QString Config::MEDIA_DIR() { return paths().media_dir; }

void Config::reload() { paths() = compute(); }

void Config::create_directories()
{
    make_directory(USER_DATA_DIR());
    make_directory(MEDIA_DIR());
}

void make_directory(const QString &path)
{
    const QFileInfo existing(path);
    if (existing.isDir())
        return;
    auto failure = [&path](const QString &reason) {
        return std::runtime_error(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason).toStdString());
    };
    if (existing.exists())
        throw failure(QString::fromLocal8Bit(std::strerror(ENOTDIR)));
    if (QDir().mkpath(path))
        return;
    // Read at once: the system's reason for the failed creation (errno, or the last
    // Windows error), before anything else can overwrite it.
    const QString reason = qt_error_string();
    if (QFileInfo(path).isDir())
        return; // made meanwhile by another process
    throw failure(reason);
}
