#pragma once

#include <QString>

class Session;

// The four shop settings that the settings page edits, as texts.
struct ShopSettings
{
    QString shop_name;       // restaurant_name
    QString printer_name;    // printer_name
    QString gst_percentage;  // gst_percentage
    QString currency_symbol; // currency_symbol
};

// Reads and stores the settings page's four settings.
class SettingsService
{
public:
    SettingsService() = delete;

    // Every settings row in one read; a missing row gives the page's own default
    // ("Tavolix", "POS-58", "5", "₹"), a row with empty (or no) text an empty value.
    static ShopSettings load(Session &session);

    // Why a GST percentage is refused, or an empty text for a number from 0 to 100. Every
    // sale computes with this number, so a text it cannot read is not stored.
    static QString gst_refusal(const QString &text);

    // Stores the four values as typed, in the order restaurant_name, printer_name,
    // gst_percentage, currency_symbol, each changing its row or adding it, and commits
    // them together.
    static void save(Session &session, const ShopSettings &values);
};
