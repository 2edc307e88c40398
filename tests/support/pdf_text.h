#pragma once

#include <QByteArray>
#include <QString>

// A receipt's text as poppler's pdftotext reads it, in its layout: from a file, or
// from the bytes of a PDF (a print job).
QString pdf_text(const QString &path);
// The same text in the order it is drawn (pdftotext -raw): a word turned across the
// page reads whole there, where the layout would scatter its letters over the lines.
QString pdf_raw_text(const QString &path);
QString pdf_bytes_text(const QByteArray &pdf);
