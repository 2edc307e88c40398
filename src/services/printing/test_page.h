#pragma once

#include "services/printing/print_dispatch.h"

namespace printing {

// "Print Test Page": a short sample for one printer in its language and paper width,
// with the rupee sign, so the operator sees that every character prints.
PrintRequest test_page_request(const QString &printer, Language language, PaperWidth paper);

// What the settings page says after a test page: the box's title and text.
struct TestPageAnswer
{
    bool printed = false;
    QString title;
    QString text;
};
TestPageAnswer test_page_answer(const QString &printer, const PrintReport &report);

} // namespace printing
