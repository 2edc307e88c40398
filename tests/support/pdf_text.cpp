/*
 * Runs pdftotext on a file, or on bytes piped to it, and returns what it prints, decoded as UTF-8.
 */
#include "support/pdf_text.h"

#include <QProcess>

namespace {

QString pdftotext(const QString &mode, const QString &input, const QByteArray &bytes)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {mode, input, QStringLiteral("-")});
    process.write(bytes);
    // Closing the input marks its end; without that, a PDF read from standard input would never be
    // complete.
    process.closeWriteChannel();
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

QString pdf_text(const QString &path) { return pdftotext(QStringLiteral("-layout"), path, QByteArray()); }

QString pdf_raw_text(const QString &path) { return pdftotext(QStringLiteral("-raw"), path, QByteArray()); }

QString pdf_bytes_text(const QByteArray &pdf) { return pdftotext(QStringLiteral("-layout"), QStringLiteral("-"), pdf); }
