// The product tile: what it shows for a product, and which presses hand it on.

#include "support/widget_test.h"

#include "database/db.h"
#include "ui/widgets/product_card.h"
#include "utils/constants.h"
#include "utils/settings_manager.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QHBoxLayout>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// addColumn and QFETCH look a column up by its meta type, so the optional has to be declared as
// one, at global scope, before the stock table can hold "no value" as a cell distinct from 0.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// Sets only the id, name and price; stock, minimum and picture keep the defaults of Product until
// a test fills them in. The fixed id 7 is what presses() expects back from the signal.
Product product_named(const QString &name, double price = 50.0)
{
    Product p;
    p.id = 7;
    p.name = name;
    p.selling_price = price;
    return p;
}

// Returns null when the card has no label of that object name. stock_badge() relies on this to
// tell that there is no badge; callers that dereference the result at once need the label to
// exist.
QLabel *part(ProductCard &card, const char *name) { return card.findChild<QLabel *>(QString::fromLatin1(name)); }

} // namespace

// Each slot builds its own card from a Product value and inspects its labels by object name. A
// slot ending in _data fills the table for the slot it is named after, which QtTest then runs once
// per row.
class TestProductCard : public WidgetTest
{
    Q_OBJECT

    QString write_picture(const QString &file, int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(QStringLiteral("#FF8C00")));
        const QString path = QDir(data().path()).filePath(file);
        // The encoder is chosen from the file suffix, so the same helper writes both the PNG and
        // the JPEG cases.
        image.save(path);
        return path;
    }

private Q_SLOTS:
    void frame_and_texts()
    {
        ProductCard card(product_named(QStringLiteral("Paneer Tikka"), 50.0));
        // Checked before show(), so the size must already be set when the constructor returns.
        QCOMPARE(card.size(), QSize(160, 220));
        QCOMPARE(card.objectName(), QStringLiteral("Card"));
        QCOMPARE(card.cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(card.accessibleName(), QStringLiteral("Paneer Tikka"));
        card.show();
        QCOMPARE(QAccessible::queryAccessibleInterface(&card)->text(QAccessible::Name), QStringLiteral("Paneer Tikka"));
        QCOMPARE(part(card, "name")->text(), QStringLiteral("Paneer Tikka"));
        // This slot saves no currency symbol, so the rupee sign is expected, with two decimals:
        // 50.0 gives 50.00.
        QCOMPARE(part(card, "price")->text(), QStringLiteral("\u20B950.00"));
        QCOMPARE(part(card, "picture")->text(), QStringLiteral("No Image"));
    }

    void price_takes_the_currency_setting()
    {
        {
            // The inner block ends the session after its commit, before the card is built.
            Session s = SessionLocal();
            settings::upsert(s, QStringLiteral("currency_symbol"), QStringLiteral("$"));
            s.commit();
        }
        // Must follow the commit: the next price then reads the saved symbol instead of one cached
        // earlier.
        clear_currency_cache();
        ProductCard card(product_named(QStringLiteral("Tea"), 12.5));
        QCOMPARE(part(card, "price")->text(), QStringLiteral("$12.50"));
    }

    // Stored text is shown as it stands: the tags stay visible and paint nothing.
    void markup_in_the_name_and_symbol_shows_as_typed()
    {
        use_markup_currency();
        Product p = product_named(kMarkupName, 50.0);
        // Tracking stock gives the card a badge, so that label takes part in the loop below too.
        p.track_inventory = true;
        p.current_stock = 5.0;
        ProductCard card(p);
        card.show();
        QCOMPARE(part(card, "name")->text(), kMarkupName);
        QCOMPARE(part(card, "price")->text(), kMarkupSymbol + "50.00");
        // A label's text() returns the raw string even when it renders it as rich text, so the two
        // comparisons above can't tell whether the markup took effect. Looking for red in the
        // painted result can.
        for (QLabel *label : card.findChildren<QLabel *>())
            QVERIFY2(!drawn_in(label, Qt::red), qPrintable(label->objectName()));
        QVERIFY(!drawn_in(&card, Qt::red));
    }

    void stock_badge_data()
    {
        QTest::addColumn<bool>("tracked");
        QTest::addColumn<std::optional<double>>("stock");
        QTest::addColumn<std::optional<double>>("minimum");
        QTest::addColumn<QString>("text"); // empty: no badge
        QTest::addColumn<QString>("colour");
        const QString danger = QString::fromLatin1(COLORS.btn_danger);
        const QString grey = QStringLiteral("#7F8C8D");
        using D = std::optional<double>;
        // A stock of 0 under a minimum of 5 would count as low, so this row shows that the
        // tracking flag alone suppresses the badge.
        QTest::newRow("untracked, whatever its stock") << false << D(0.0) << D(5.0) << QString() << QString();
        // The low-stock test includes equality: 0 at minimum 0 and 2 at minimum 2 are both low,
        // while 5 over 2 is not.
        QTest::newRow("0 at minimum 0 is low") << true << D(0.0) << D(0.0) << "Stock: 0" << danger;
        QTest::newRow("5 above minimum 2") << true << D(5.0) << D(2.0) << "Stock: 5" << grey;
        QTest::newRow("2 at minimum 2") << true << D(2.0) << D(2.0) << "Stock: 2" << danger;
        QTest::newRow("fraction") << true << D(2.5) << D(1.0) << "Stock: 2.5" << grey;
        QTest::newRow("small fraction") << true << D(0.125) << D(0.0) << "Stock: 0.125" << grey;
        QTest::newRow("whole value of a real") << true << D(12.0) << D(0.0) << "Stock: 12" << grey;
        // Quantities have at most six significant digits and no trailing zeros, so 12.0 reads 12,
        // 0.125 stays whole, and 1234567 turns into exponent form.
        QTest::newRow("a million and more") << true << D(1234567.0) << D(0.0) << "Stock: 1.23457e+06" << grey;
        QTest::newRow("null stock and minimum count as 0") << true << D() << D() << "Stock: 0" << danger;
        QTest::newRow("null stock below minimum 3") << true << D() << D(3.0) << "Stock: 0" << danger;
    }
    void stock_badge()
    {
        QFETCH(bool, tracked);
        QFETCH(std::optional<double>, stock);
        QFETCH(std::optional<double>, minimum);
        QFETCH(QString, text);
        QFETCH(QString, colour);
        Product p = product_named(QStringLiteral("Lassi"));
        p.track_inventory = tracked;
        p.current_stock = stock;
        p.minimum_stock = minimum;
        ProductCard card(p);
        QLabel *badge = part(card, "stock");
        if (text.isEmpty()) {
            // For an untracked product the label must not exist at all; a hidden or blank one
            // would fail here.
            QVERIFY(!badge);
            return;
        }
        QVERIFY(badge);
        QCOMPARE(badge->text(), text);
        // Tests the one flag, so the vertical alignment is free to change.
        QVERIFY(badge->alignment() & Qt::AlignRight);
        card.show();
        QVERIFY(drawn_in(badge, QColor(colour)));
    }

    void picture_data()
    {
        QTest::addColumn<QString>("kind");
        // Pictures are scaled to fit a box of 140 x 120 with their proportions kept, using the
        // smaller of the two ratios. For 400 x 200 these are 0.35 and 0.6, giving 140 x 70; for 30
        // x 30 the smaller is 4, giving 120 x 120.
        QTest::addColumn<QSize>("shown"); // empty: "No Image"
        QTest::newRow("wide picture fits the width") << "wide" << QSize(140, 70);
        QTest::newRow("tall picture fits the height") << "tall" << QSize(60, 120);
        QTest::newRow("small picture grows to fit") << "small" << QSize(120, 120);
        // Decoded whole it would pass the decoder's memory limit (4 bytes a pixel).
        QTest::newRow("camera photo of 8000 x 6000") << "photo" << QSize(140, 105);
        // A default QSize is invalid and so counts as empty, which sends picture() to its
        // placeholder branch. The kind "empty" matches no branch there, leaving the path blank.
        QTest::newRow("empty path") << "empty" << QSize();
        QTest::newRow("missing file") << "missing" << QSize();
        QTest::newRow("file that is not a picture") << "not_image" << QSize();
    }
    void picture()
    {
        QFETCH(QString, kind);
        QFETCH(QSize, shown);
        QString path;
        if (kind == QLatin1String("wide"))
            path = write_picture(QStringLiteral("wide.png"), 400, 200);
        else if (kind == QLatin1String("tall"))
            path = write_picture(QStringLiteral("tall.jpg"), 100, 200);
        else if (kind == QLatin1String("small"))
            path = write_picture(QStringLiteral("small.png"), 30, 30);
        else if (kind == QLatin1String("photo")) {
            // Decoded whole at 4 bytes a pixel this takes 192,000,000 bytes. The expected 140 x
            // 105 comes from the width ratio 0.0175, which is below the height ratio 0.02.
            path = write_picture(QStringLiteral("photo.jpg"), 8000, 6000);
            // Reads the dimensions back from the file, so the case can't run on a picture that was
            // not written at full size.
            QVERIFY(QImageReader(path).size() == QSize(8000, 6000));
        } else if (kind == QLatin1String("missing"))
            path = QDir(data().path()).filePath(QStringLiteral("media/products/gone.png"));
        else if (kind == QLatin1String("not_image")) {
            // The .png suffix is deliberate in effect: the name looks like a picture, and only the
            // content shows that it is not one.
            path = QDir(data().path()).filePath(QStringLiteral("notes.png"));
            // The file is closed and flushed when this block ends, before the card reads it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a picture");
        }
        Product p = product_named(QStringLiteral("Dosa"));
        p.image_path = path;
        ProductCard card(p);
        QLabel *picture = part(card, "picture");
        // The height holds with and without a picture, so it is checked ahead of the branch.
        QCOMPARE(picture->height(), 120);
        if (shown.isEmpty()) {
            QCOMPARE(picture->text(), QStringLiteral("No Image"));
            QVERIFY(picture->pixmap().isNull());
        } else {
            QVERIFY(picture->text().isEmpty());
            QCOMPARE(picture->pixmap().size(), shown);
            QCOMPARE(picture->alignment(), Qt::AlignCenter);
        }
    }

    // A left press on the card or on any of its labels hands the product on, once;
    // presses of the other buttons do nothing.
    void presses_data()
    {
        QTest::addColumn<QString>("where"); // an object name of a label, or "" for the card
        // Buttons travel as int, for which QtTest needs no extra declaration, and are cast back
        // for the click.
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("emitted");
        QTest::newRow("left on the card") << "" << int(Qt::LeftButton) << 1;
        QTest::newRow("left on the picture") << "picture" << int(Qt::LeftButton) << 1;
        QTest::newRow("left on the name") << "name" << int(Qt::LeftButton) << 1;
        QTest::newRow("left on the price") << "price" << int(Qt::LeftButton) << 1;
        QTest::newRow("left on the stock") << "stock" << int(Qt::LeftButton) << 1;
        QTest::newRow("right on the card") << "" << int(Qt::RightButton) << 0;
        QTest::newRow("right on the name") << "name" << int(Qt::RightButton) << 0;
        QTest::newRow("middle on the card") << "" << int(Qt::MiddleButton) << 0;
    }
    void presses()
    {
        QFETCH(QString, where);
        QFETCH(int, button);
        QFETCH(int, emitted);
        Product p = product_named(QStringLiteral("Masala Chai"), 20.0);
        // Without tracking there would be no stock label for the "left on the stock" row to press.
        p.track_inventory = true;
        p.current_stock = 4.0;
        ProductCard card(p);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QSignalSpy spy(&card, &ProductCard::clicked);
        // The cast gives both arms of the conditional a common type, since a ProductCard pointer
        // and a QLabel pointer don't convert to each other.
        QWidget *target = where.isEmpty() ? static_cast<QWidget *>(&card) : part(card, where.toLatin1().constData());
        QVERIFY(target);
        // A click sends a press and a release, so a count of 1 also shows that the release adds no
        // second signal.
        QTest::mouseClick(target, Qt::MouseButton(button));
        QCOMPARE(spy.count(), emitted);
        if (emitted) {
            const Product handed = spy.at(0).at(0).value<Product>();
            QCOMPARE(handed.id, qint64(7));
            // QCOMPARE wants the same type on both sides, hence the expected name wrapped in an
            // optional.
            QCOMPARE(handed.name, std::optional<QString>(QStringLiteral("Masala Chai")));
        }
    }

    // Three cards side by side on the page colour: a picture, a long name with low stock,
    // and a fraction of stock; written where the screenshot script asks
    // (TAVOLIX_SCREENSHOT_DIR), else into the temporary folder.
    void render_three_cards()
    {
        const QString picture = write_picture(QStringLiteral("pizza.png"), 400, 300);
        {
            // Loads the plain picture just written, paints over it and saves it under the same
            // path, all before any card reads it.
            QImage image(picture);
            QPainter painter(&image);
            QLinearGradient fade(0, 0, 400, 300);
            fade.setColorAt(0, QColor(QStringLiteral("#C0392B")));
            fade.setColorAt(1, QColor(QStringLiteral("#F39C12")));
            painter.fillRect(image.rect(), fade);
            painter.setPen(Qt::white);
            painter.setFont(QFont(QString::fromLatin1(FONTS.main), 60, QFont::Bold));
            painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Pizza"));
            // Ends painting before the image is saved; the painter would otherwise stay active on
            // it until the block closes.
            painter.end();
            QVERIFY(image.save(picture));
        }
        Product pizza = product_named(QStringLiteral("Margherita Pizza"), 249.0);
        pizza.image_path = picture;
        Product lassi = product_named(QStringLiteral("Mango Lassi with a long name"), 80.0);
        // A stock of 2 under a minimum of 5 gives the low-stock colour, while the 12.5 of the next
        // product stays above its minimum and shows a fraction.
        lassi.track_inventory = true;
        lassi.current_stock = 2.0;
        lassi.minimum_stock = 5.0;
        Product chai = product_named(QStringLiteral("Masala Chai"), 20.0);
        chai.track_inventory = true;
        chai.current_stock = 12.5;
        chai.minimum_stock = 5.0;

        QWidget strip;
        strip.setObjectName(QStringLiteral("Strip"));
        // The id selector keeps the background on the strip itself; a bare declaration would
        // cascade into the cards.
        strip.setStyleSheet(QStringLiteral("#Strip { background-color: %1; }").arg(QString::fromLatin1(COLORS.main_bg)));
        auto *row = new QHBoxLayout(&strip);
        row->setContentsMargins(20, 20, 20, 20);
        row->setSpacing(20);
        // The strip is the parent of each card and lives on the stack, so the cards go with it
        // when the slot ends.
        for (const Product &p : {pizza, lassi, chai})
            row->addWidget(new ProductCard(p, &strip));
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        const QImage image = strip.grab().toImage();
        const QString out_dir = qEnvironmentVariable("TAVOLIX_SCREENSHOT_DIR", QDir::tempPath());
        // No pixels are compared: the slot checks that the cards can be shown and the image
        // written, and leaves the look to whoever opens it.
        QVERIFY(image.save(QDir(out_dir).filePath(QStringLiteral("product_card.png"))));
    }
};

// Supplies main() with an application object and runs the slots. The moc file is included after it
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestProductCard)
#include "test_product_card.moc"
