/*
 * Registers the fallback family as substitute for the main one, then makes the main family the
 * application's font.
 */
#include "support/program_fonts.h"

#include "utils/constants.h"

#include <QApplication>
#include <QFont>

void use_program_fonts()
{
    QFont::insertSubstitution(QString::fromLatin1(FONTS.main), QString::fromLatin1(kFallbackFontFamily));
    QApplication::setFont(QFont(QString::fromLatin1(FONTS.main), 10));
}
