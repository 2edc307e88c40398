#pragma once

#include <QString>

// A receipt's text as poppler's pdftotext reads it, in its layout.
QString pdf_text(const QString &path);
