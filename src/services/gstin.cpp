/*
 * Checks Indian GST registration numbers and names the state they begin with. The refusal runs
 * from the length through the state code, the PAN and the last three characters to the check
 * character, and the first test that fails supplies the message. The state table serves both that
 * check and the place of supply, so a code missing from it is refused and prints no place.
 */
#include "services/gstin.h"

#include <QRegularExpression>

namespace gstin {

namespace {

// A character's place in this string is its value in the checksum, so the order must stay 0-9,
// then A-Z.
const QString kAlphabet = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");

struct State
{
    const char *code;
    const char *name;
};

// The state codes of the GST registration numbers.
const State kStates[] = {
    {"01", "Jammu and Kashmir"},
    {"02", "Himachal Pradesh"},
    {"03", "Punjab"},
    {"04", "Chandigarh"},
    {"05", "Uttarakhand"},
    {"06", "Haryana"},
    {"07", "Delhi"},
    {"08", "Rajasthan"},
    {"09", "Uttar Pradesh"},
    {"10", "Bihar"},
    {"11", "Sikkim"},
    {"12", "Arunachal Pradesh"},
    {"13", "Nagaland"},
    {"14", "Manipur"},
    {"15", "Mizoram"},
    {"16", "Tripura"},
    {"17", "Meghalaya"},
    {"18", "Assam"},
    {"19", "West Bengal"},
    {"20", "Jharkhand"},
    {"21", "Odisha"},
    {"22", "Chhattisgarh"},
    {"23", "Madhya Pradesh"},
    {"24", "Gujarat"},
    {"25", "Daman and Diu"},
    {"26", "Dadra and Nagar Haveli and Daman and Diu"},
    {"27", "Maharashtra"},
    {"28", "Andhra Pradesh (before 2014)"},
    {"29", "Karnataka"},
    {"30", "Goa"},
    {"31", "Lakshadweep"},
    {"32", "Kerala"},
    {"33", "Tamil Nadu"},
    {"34", "Puducherry"},
    {"35", "Andaman and Nicobar Islands"},
    {"36", "Telangana"},
    {"37", "Andhra Pradesh"},
    {"38", "Ladakh"},
    {"97", "Other Territory"},
    {"99", "Centre Jurisdiction"},
};

} // namespace

QChar check_character(const QString &first14)
{
    if (first14.size() != 14)
        return QChar();
    int sum = 0;
    for (int i = 0; i < 14; ++i) {
        // The lookup is case-sensitive: a lower-case letter gives -1 and ends in a null QChar,
        // which is why refusal() upper-cases its text first.
        const int value = int(kAlphabet.indexOf(first14.at(i)));
        if (value < 0)
            return QChar();
        const int product = value * (i % 2 == 0 ? 1 : 2);
        // Z in an even place counts 35 * 2 = 70, which adds 70 / 36 = 1 and 70 % 36 = 34, so 35.
        sum += product / 36 + product % 36;
    }
    // A sum of 70 leaves 34 and gives index 2. A sum of 72 leaves 0, and the outer % 36 turns 36
    // into index 0 instead of reading past the alphabet.
    return kAlphabet.at((36 - sum % 36) % 36);
}

QString refusal(const QString &text)
{
    const QString number = text.trimmed().toUpper();
    if (number.size() != 15)
        return QStringLiteral("A GSTIN has 15 characters; this one has %1.").arg(number.size());
    if (state_name(number.left(2)).isEmpty())
        return QStringLiteral("A GSTIN begins with a two-digit state code; '%1' is none.").arg(number.left(2));
    static const QRegularExpression pan(QStringLiteral("^[A-Z]{5}[0-9]{4}[A-Z]$"));
    if (!pan.match(number.mid(2, 10)).hasMatch())
        return QStringLiteral("Characters 3 to 12 of a GSTIN are a PAN (five letters, four digits, a letter); "
                              "'%1' is not.")
            .arg(number.mid(2, 10));
    static const QRegularExpression rest(QStringLiteral("^[1-9A-Z][0-9A-Z][0-9A-Z]$"));
    if (!rest.match(number.mid(12)).hasMatch())
        return QStringLiteral("The last three characters of a GSTIN are letters or digits, the first of them not 0.");
    // The earlier tests have limited the first 14 characters to digits and capitals, so the result
    // here is a real character and not null.
    const QChar expected = check_character(number.left(14));
    if (number.at(14) != expected)
        return QStringLiteral("The check character of this GSTIN is wrong (it should be '%1'): a character was "
                              "probably mistyped.")
            .arg(expected);
    return QString();
}

QString state_name(const QString &code)
{
    for (const State &state : kStates)
        if (code == QLatin1String(state.code))
            return QString::fromLatin1(state.name);
    return QString();
}

QString place_of_supply(const QString &gstin)
{
    const QString code = gstin.trimmed().left(2);
    const QString name = state_name(code);
    return name.isEmpty() ? QString() : QStringLiteral("%1 (%2)").arg(name, code);
}

} // namespace gstin
