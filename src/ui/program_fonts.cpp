#include "ui/program_fonts.h"

#include "utils/constants.h"

#include <QApplication>
#include <QFont>
#include <QStringList>

void apply_program_fonts()
{
    // Noto Sans is close to Segoe UI in width, so the texts sized for it (the sidebar
    // entries, the kitchen card headers) fit; DejaVu Sans is always there as a last resort.
    QStringList stand_ins;
    for (const char *family : kFallbackFontFamilies)
        stand_ins << QString::fromLatin1(family);
    QFont::insertSubstitutions(QString::fromLatin1(FONTS.main), stand_ins);
    QApplication::setFont(main_font(10));
}
