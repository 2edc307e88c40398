#include "utils/formula_guard.h"

namespace formula_guard {

namespace {

// What unguarded() takes a guard off before; a line feed too, as the reader turns the
// file's carriage returns into line feeds.
bool starts_formula_read(char32_t c)
{
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r' || c == '\n';
}

// What a spreadsheet runs as a formula.
bool starts_formula(QChar c) { return c != QLatin1Char('\n') && starts_formula_read(c.unicode()); }

} // namespace

QString guarded(const QString &text)
{
    qsizetype first = 0;
    while (first < text.size() && text.at(first) == QLatin1Char('\''))
        ++first;
    if (first == text.size())
        return text;
    // After apostrophes, whatever the reading would take one off before.
    const QChar c = text.at(first);
    if (first == 0 ? starts_formula(c) : starts_formula_read(c.unicode()))
        return QLatin1Char('\'') + text;
    return text;
}

std::string_view unguarded(std::string_view text)
{
    size_t first = 0;
    while (first < text.size() && text[first] == '\'')
        ++first;
    if (first > 0 && first < text.size() && starts_formula_read(static_cast<unsigned char>(text[first])))
        return text.substr(1);
    return text;
}

} // namespace formula_guard
