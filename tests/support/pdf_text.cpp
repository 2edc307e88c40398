#include "support/pdf_text.h"

#include <QProcess>

namespace {

QString pdftotext(const QString &mode, const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {mode, path, QStringLiteral("-")});
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

QString pdf_text(const QString &path) { return pdftotext(QStringLiteral("-layout"), path); }

QString pdf_raw_text(const QString &path) { return pdftotext(QStringLiteral("-raw"), path); }
