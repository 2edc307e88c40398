#pragma once

#include <QByteArray>
#include <QString>

// A receipt's text as poppler's pdftotext reads it, in its layout: from a file, or
// from the bytes of a PDF (a print job).
QString pdf_text(const QString &path);
QString pdf_bytes_text(const QByteArray &pdf);
