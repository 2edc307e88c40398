// One cart line: "+" within the stock limit, "-" down to one, the remove mark, and the
// line total in whole units.

#include "support/widget_test.h"

#include "ui/widgets/cart_item.h"
#include "utils/constants.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// Puts one CartItemWidget through simulated mouse clicks and checks its quantity, its label texts,
// the signals it sends and the pixels it draws. Each test builds its own line on the stack, so no
// widget passes from one test to the next. Spies are attached before the click, as a spy records
// only what is emitted after it exists. A function ending in _data fills a table, and Qt Test runs
// its namesake once for each row. The declaration here lets std::optional<double> serve as a
// column type in such a table.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {
const QString kRupee = QStringLiteral("\u20B9");
}

class TestCartItem : public WidgetTest
{
    Q_OBJECT

private Q_SLOTS:
    void line_shows_name_quantity_and_total()
    {
        CartItemWidget line(3, QStringLiteral("Veg Biryani"), 180.0, 2);
        QCOMPARE(line.height(), 50);
        QCOMPARE(line.qty_label()->text(), QStringLiteral("2"));
        // 180.0 x 2 gives 360: the total has no decimals.
        QCOMPARE(line.total_label()->text(), kRupee + "360");
        QCOMPARE(line.minus_button()->text(), QStringLiteral("-"));
        QCOMPARE(line.plus_button()->text(), QStringLiteral("+"));
        QCOMPARE(line.remove_button()->text(), QStringLiteral("\U0001F5D1"));
        QCOMPARE(line.minus_button()->size(), QSize(25, 25));
        QCOMPARE(line.remove_button()->size(), QSize(25, 25));
        QCOMPARE(line.accessibleName(), QStringLiteral("Veg Biryani"));
        // The button faces show only a sign or a mark, so the accessible name has to say both the
        // action and the item it acts on.
        QCOMPARE(line.minus_button()->accessibleName(), QStringLiteral("Decrease Veg Biryani"));
        QCOMPARE(line.plus_button()->accessibleName(), QStringLiteral("Increase Veg Biryani"));
        QCOMPARE(line.remove_button()->accessibleName(), QStringLiteral("Remove Veg Biryani"));
        // What assistive technology is told.
        line.show();
        QCOMPARE(QAccessible::queryAccessibleInterface(&line)->text(QAccessible::Name), QStringLiteral("Veg Biryani"));
        QAccessibleInterface *plus = QAccessible::queryAccessibleInterface(line.plus_button());
        QCOMPARE(plus->role(), QAccessible::Button);
        QCOMPARE(plus->text(QAccessible::Name), QStringLiteral("Increase Veg Biryani"));
    }

    // The name and the currency symbol are drawn as typed, never as markup.
    void markup_in_the_name_and_symbol_shows_as_typed()
    {
        // Set before the line is built, because the very first total is already expected to carry
        // this symbol.
        use_markup_currency();
        CartItemWidget line(3, kMarkupName, 180.0, 2);
        line.show();
        QCOMPARE(line.total_label()->text(), kMarkupSymbol + "360");
        QVERIFY(!drawn_in(&line, Qt::red));
        // The click writes the total label again (180 x 3 = 540), so the second pass shows that an
        // update keeps the text plain too, not just the constructor.
        QTest::mouseClick(line.plus_button(), Qt::LeftButton);
        QCOMPARE(line.total_label()->text(), kMarkupSymbol + "540");
        QVERIFY(!drawn_in(&line, Qt::red));
    }

    void line_total_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<int>("qty");
        QTest::addColumn<QString>("total");
        // 12.5, 37.5 and 62.5 are exact in binary, so these three rows are true ties. Half to even
        // gives 12, 38 and 62; rounding half up would give 13 and 63, while 38 comes out of both
        // rules.
        QTest::newRow("12.5 x 1 halves to even 12") << 12.5 << 1 << "12";
        QTest::newRow("12.5 x 3 halves to even 38") << 12.5 << 3 << "38";
        QTest::newRow("12.5 x 5 halves to even 62") << 12.5 << 5 << "62";
        QTest::newRow("12.4 rounds down") << 12.4 << 1 << "12";
        QTest::newRow("12.6 rounds up") << 12.6 << 1 << "13";
        QTest::newRow("free item") << 0.0 << 4 << "0";
    }
    void line_total()
    {
        QFETCH(double, price);
        QFETCH(int, qty);
        QFETCH(QString, total);
        CartItemWidget line(1, QStringLiteral("Naan"), price, qty);
        QCOMPARE(line.total_label()->text(), kRupee + total);
    }

    void plus_within_the_limit_data()
    {
        QTest::addColumn<std::optional<double>>("limit");
        QTest::addColumn<int>("qty");
        QTest::addColumn<QString>("refused"); // the limit shown, or empty when "+" adds one
        using D = std::optional<double>;
        QTest::newRow("limit 3 at 3") << D(3.0) << 3 << "3";
        // 2 is still below 2.5, but adding one would make 3. The limit therefore applies to the
        // quantity after the click, and the alert shows it as the whole number 2.
        QTest::newRow("limit 2.5 at 2 shows 2") << D(2.5) << 2 << "2";
        QTest::newRow("limit 3 at 2 adds") << D(3.0) << 2 << QString();
        // An empty optional means no ceiling at all: 999 becomes 1000. It is not the same as a
        // limit of zero.
        QTest::newRow("no limit adds") << D() << 999 << QString();
    }
    void plus_within_the_limit()
    {
        QFETCH(std::optional<double>, limit);
        QFETCH(int, qty);
        QFETCH(QString, refused);
        CartItemWidget line(5, QStringLiteral("Gulab Jamun"), 12.5, qty, limit);
        line.show();
        QSignalSpy changed(&line, &CartItemWidget::qty_changed);
        SeenMessageBox seen;
        // The checks after the click read seen at once, so the alert has to open and close within
        // the click. The closer must be armed beforehand, and only for rows that expect an alert.
        if (!refused.isEmpty())
            close_next_message_box(&seen);
        QTest::mouseClick(line.plus_button(), Qt::LeftButton);
        if (refused.isEmpty()) {
            QCOMPARE(line.qty, qty + 1);
            QCOMPARE(line.qty_label()->text(), QString::number(qty + 1));
            QCOMPARE(changed.count(), 1);
            // The signal carries the constructor's first argument and then the new quantity, not
            // the step by which it changed.
            QCOMPARE(changed.at(0).at(0).toLongLong(), qint64(5));
            QCOMPARE(changed.at(0).at(1).toInt(), qty + 1);
            return;
        }
        QVERIFY(seen.seen);
        QCOMPARE(seen.title, QStringLiteral("Limit Reached"));
        QCOMPARE(seen.text, QStringLiteral("Only %1 items available in stock.").arg(refused));
        QCOMPARE(seen.icon, QMessageBox::Warning);
        QCOMPARE(seen.style_sheet, looks::alert_box());
        // A refused click leaves the field and the label as they were and sends no signal, so
        // listeners never hear of a quantity that was not accepted.
        QCOMPARE(line.qty, qty);
        QCOMPARE(line.qty_label()->text(), QString::number(qty));
        QCOMPARE(changed.count(), 0);
    }

    void the_alert_is_parented_to_the_line()
    {
        // Quantity 1 with a limit of 1.0 is already full, so the first "+" brings up the alert.
        CartItemWidget line(5, QStringLiteral("Kulfi"), 40.0, 1, 1.0);
        line.show();
        QWidget *parent = nullptr;
        // The parent is read before the box is closed, while the modal still exists. If no box
        // appears, parent stays null and the comparison below fails.
        on_next_modal([&parent](QWidget *modal) {
            parent = modal->parentWidget();
            modal->close();
        });
        QTest::mouseClick(line.plus_button(), Qt::LeftButton);
        QCOMPARE(parent, &line);
    }

    void minus_stops_at_one()
    {
        CartItemWidget line(9, QStringLiteral("Samosa"), 15.0, 2);
        line.show();
        QSignalSpy changed(&line, &CartItemWidget::qty_changed);
        QSignalSpy removed(&line, &CartItemWidget::item_removed);
        QTest::mouseClick(line.minus_button(), Qt::LeftButton);
        QCOMPARE(line.qty, 1);
        QCOMPARE(line.total_label()->text(), kRupee + "15");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(1).toInt(), 1);
        // At quantity 1 a further "-" does nothing: no change, no signal and no removal. Only the
        // remove button asks for the line to go.
        QTest::mouseClick(line.minus_button(), Qt::LeftButton);
        QCOMPARE(line.qty, 1);
        QCOMPARE(line.qty_label()->text(), QStringLiteral("1"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(removed.count(), 0);
        QVERIFY(line.isVisible());
    }

    // The button only announces the removal. The line stays visible with its quantity untouched,
    // and taking it away is left to whoever receives the signal.
    void remove_tells_once_and_leaves_the_line()
    {
        CartItemWidget line(11, QStringLiteral("Raita"), 30.0, 2);
        line.show();
        QSignalSpy removed(&line, &CartItemWidget::item_removed);
        QSignalSpy changed(&line, &CartItemWidget::qty_changed);
        QTest::mouseClick(line.remove_button(), Qt::LeftButton);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(0).toLongLong(), qint64(11));
        QCOMPARE(changed.count(), 0);
        QVERIFY(line.isVisible());
        QCOMPARE(line.qty, 2);
    }

    void update_display_emits_nothing()
    {
        CartItemWidget line(4, QStringLiteral("Tea"), 12.5, 1);
        QSignalSpy changed(&line, &CartItemWidget::qty_changed);
        // Writing the field alone does not refresh the labels; update_display() does that, here
        // with 12.5 x 3 = 37.5 shown as 38. A caller can set both without waking the qty_changed
        // handlers.
        line.qty = 3;
        line.update_display();
        QCOMPARE(line.qty_label()->text(), QStringLiteral("3"));
        QCOMPARE(line.total_label()->text(), kRupee + "38");
        QCOMPARE(changed.count(), 0);
    }

    // The mark has to come out red: a colour emoji font would ignore the text colour.
    void remove_mark_is_drawn_red()
    {
        CartItemWidget line(4, QStringLiteral("Tea"), 12.5, 1);
        line.show();
        QVERIFY(QTest::qWaitForWindowExposed(&line));
        const QImage image = line.remove_button()->grab().toImage();
        // The thin strokes are mostly antialiased: count the pixels of the danger hue.
        const QColor danger(QString::fromLatin1(COLORS.btn_danger));
        int red = 0;
        int other = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Saturation runs from 0 to 255 and white has 0. Very pale edge pixels are skipped
                // as well, since their hue says little.
                if (c.hsvSaturation() < 40)
                    continue; // the white background
                // Blending with white lowers the saturation of a stroke's edge but hardly moves
                // its hue, so hue is compared, with 8 degrees of tolerance for rounding.
                if (qAbs(c.hsvHue() - danger.hsvHue()) <= 8)
                    ++red;
                else
                    ++other;
            }
        // The 20 pixels show that a mark was drawn at all; an empty button would otherwise pass
        // with no other colour found.
        QVERIFY2(red >= 20 && other == 0, qPrintable(QStringLiteral("%1 red and %2 other pixels").arg(red).arg(other)));
    }
};

// Widgets need a QApplication, which this macro creates. The moc file is included below because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestCartItem)
#include "test_cart_item.moc"
