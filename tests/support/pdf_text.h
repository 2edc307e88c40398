#pragma once

#include <QString>

// A receipt's text as poppler's pdftotext reads it, in its layout.
QString pdf_text(const QString &path);
// The same text in the order it is drawn (pdftotext -raw): a word turned across the
// page reads whole there, where the layout would scatter its letters over the lines.
QString pdf_raw_text(const QString &path);
