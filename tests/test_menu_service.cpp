// The catalogue rules of the menu page without widgets: what its tables read, what the
// forms accept and store, the delete rules, and how chosen pictures are copied.
#include "menu_test_helpers.h"

#include "config.h"
#include "services/menu_service.h"
#include "services/product_image.h"
#include "support/test_env.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace menu_test;

// Runs the menu's catalogue and picture code against real tables and real files, with no window.
// Qt Test calls init before and cleanup after every test function and every data row, so each
// starts with empty tables and an empty folder of chosen pictures. The tests act through
// MenuService or ProductImage and then check the result by a separate read of the stored rows or
// file bytes. Data-driven tests come in pairs: the slot ending in _data fills the table, and the
// slot of the same name without that ending fetches one row per run.
class TestMenuService : public QObject
{
    Q_OBJECT

private:
    // Held by pointer so that init can build a new one for each test. The two tests' resources are
    // members because the slots share them.
    std::unique_ptr<TestDataDir> data_;
    std::unique_ptr<QTemporaryDir> pictures_; // the operator's own folder of pictures

    // Only builds a path; the file exists once a test writes it. These paths lie outside the
    // products folder, so storing such a file calls for a copy.
    QString picture(const QString &name) const { return QDir(pictures_->path()).filePath(name); }
    // Asks for the folder at each call rather than keeping it, since init sets up a new data
    // directory for every test.
    static QString in_folder(const QString &name) { return QDir(ProductImage::folder()).filePath(name); }

private Q_SLOTS:
    // The tables must exist before a test opens a session or adds rows through the helpers.
    void init()
    {
        data_ = std::make_unique<TestDataDir>();
        data_->create_tables();
        pictures_ = std::make_unique<QTemporaryDir>();
    }
    // Releases in the reverse order of init. Qt Test also calls this after a failed check, so a
    // failure leaves nothing behind for the next test.
    void cleanup()
    {
        pictures_.reset();
        data_.reset();
    }

    // The stored column counts only in rows whose refusal is empty; in the refused rows its 0.0 is
    // a filler that is not compared.
    void product_form_refusal_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("refusal"); // empty: accepted
        QTest::addColumn<double>("stored");
        const QString required = QStringLiteral("Name and Price are required.");
        const QString not_number = QStringLiteral("Price must be a number.");
        QTest::newRow("plain") << "Tea" << "12.5" << QString() << 12.5;
        QTest::newRow("spaces around") << "Tea" << "  12.5 " << QString() << 12.5;
        // Zero and negative prices are accepted: the form checks that the text is a finite number,
        // not that it lies in some range.
        QTest::newRow("zero") << "Tea" << "0" << QString() << 0.0;
        QTest::newRow("negative") << "Tea" << "-3" << QString() << -3.0;
        QTest::newRow("exponent") << "Tea" << "1.5e2" << QString() << 150.0;
        QTest::newRow("point only after digits") << "Tea" << "7." << QString() << 7.0;
        QTest::newRow("name of spaces") << "   " << "10" << required << 0.0;
        QTest::newRow("no price") << "Tea" << "  " << required << 0.0;
        // Only a point separates decimals. "12,50" is refused rather than read as 12.5 or 1250.
        QTest::newRow("comma") << "Tea" << "12,50" << not_number << 0.0;
        QTest::newRow("letters") << "Tea" << "ten" << not_number << 0.0;
        // A double ends near 1.8e308, so 1e400 has no finite value. It must be refused in both
        // signs, not stored as infinity.
        QTest::newRow("too large to be finite") << "Tea" << "1e400" << not_number << 0.0;
        QTest::newRow("negative too large") << "Tea" << "-1e400" << not_number << 0.0;
        // Number parsers may take "nan" and "inf" as valid doubles, so these two rows pin down
        // that well-formed but non-finite text is refused too.
        QTest::newRow("not a number text") << "Tea" << "nan" << not_number << 0.0;
        QTest::newRow("infinity text") << "Tea" << "inf" << not_number << 0.0;
    }
    void product_form_refusal()
    {
        QFETCH(QString, name);
        QFETCH(QString, price);
        QFETCH(QString, refusal);
        QFETCH(double, stored);
        MenuService::ProductForm form;
        form.name = name;
        form.price = price;
        // An accepted form gives no refusal at all; value_or turns that into an empty string, so
        // one comparison serves both kinds of row.
        QCOMPARE(MenuService::product_form_refusal(form).value_or(QString()), refusal);
        // The price is dereferenced only for accepted rows, because refused text need not yield a
        // value.
        if (refusal.isEmpty())
            QCOMPARE(*MenuService::parse_price(price), stored);
    }

    // Adding stores the five form columns and the defaults of the rest; an edit writes
    // only the form's columns, so stock and codes set elsewhere stay.
    void save_product_adds_then_edits_only_its_columns()
    {
        const qint64 drinks = add_category(QStringLiteral("Drinks"));
        Session session = SessionLocal();
        // An empty optional makes save_product add a row. The call fills it with the new product,
        // so passing the same variable again below makes an edit.
        std::optional<Product> product;
        MenuService::ProductForm form;
        form.name = QStringLiteral("  Lassi ");
        form.price = QStringLiteral(" 60 ");
        form.category_id = drinks;
        form.image_path = in_folder(QStringLiteral("lassi.png"));
        MenuService::save_product(session, product, form);
        QVERIFY(product && product->id > 0);
        // A copy read back from the store, not the object save_product filled in, so the checks
        // see what was really written. The spaces around name and price are gone.
        Product stored = *stored_product(product->id);
        QCOMPARE(*stored.name, QStringLiteral("Lassi"));
        QCOMPARE(*stored.selling_price, 60.0);
        QCOMPARE(*stored.category_id, drinks);
        QCOMPARE(*stored.is_active, true);
        QCOMPARE(*stored.image_path, form.image_path);
        // The form has no field for these three; a new row gets a rate of 5, no stock tracking and
        // a null sku.
        QCOMPARE(*stored.gst_rate, 5.0);
        QCOMPARE(*stored.track_inventory, false);
        QVERIFY(!stored.sku);

        {   // the inventory screen counts stock meanwhile
            // The product held by the first session still has the old stock and sku. If the edit
            // wrote that whole object back, 7.0 and L-1 would be lost, which the checks after the
            // second save would show.
            Session other = SessionLocal();
            stored.track_inventory = true;
            stored.current_stock = 7.0;
            stored.sku = QStringLiteral("L-1");
            other.update(stored);
            other.commit();
        }
        form.name = QStringLiteral("Sweet Lassi");
        form.price = QStringLiteral("65.5");
        form.category_id = std::nullopt;
        form.active = false;
        form.image_path = QString();
        MenuService::save_product(session, product, form);
        const Product edited = *stored_product(product->id);
        QCOMPARE(*edited.name, QStringLiteral("Sweet Lassi"));
        QCOMPARE(*edited.selling_price, 65.5);
        // Clearing the category stores null, while clearing the picture stores an empty string, so
        // image_path still holds a value to dereference.
        QVERIFY(!edited.category_id);
        QCOMPARE(*edited.is_active, false);
        QCOMPARE(*edited.image_path, QString());
        QCOMPARE(*edited.current_stock, 7.0);
        QCOMPARE(*edited.track_inventory, true);
        QCOMPARE(*edited.sku, QStringLiteral("L-1"));
        // The second save changed the existing row instead of adding another.
        QCOMPARE(stored_products().size(), size_t(1));
    }

    void product_rows_show_every_product_in_id_order()
    {
        const qint64 pizza = add_category(QStringLiteral("Pizza"));
        add_product({QStringLiteral("Margherita"), pizza, 180.0, true, QString()});
        add_product({QStringLiteral("Old Special"), pizza, 12.5, false, QString()});
        add_product({QStringLiteral("Loose"), std::nullopt, 0.0, true, QString()});
        // No category has the id 999, so this row covers a product pointing at a missing category.
        // It must still be listed and read "None", just like one with no category.
        add_product({QStringLiteral("Orphan"), 999, -4.0, true, QStringLiteral("/nowhere/x.png")});
        Session session = SessionLocal();
        // The header is asked for with a dollar sign and the rows with a rupee sign, which shows
        // that the symbol comes from the argument.
        QCOMPARE(MenuService::product_headers(QStringLiteral("$")),
                 (QStringList{"Image", "Name", "Category", "Price ($)", "Status", "Action"}));
        QStringList rows;
        for (const MenuService::ProductRow &row : MenuService::product_rows(session, QStringLiteral("\u20B9")))
            rows << QStringList{row.name, row.category, row.price, row.status, row.image_path}.join(QLatin1Char('|'));
        // Prices have two decimals and the minus sign follows the symbol, so -4.0 reads "₹-4.00".
        // Inactive products are listed as well, marked by their status.
        QCOMPARE(rows, (QStringList{QStringLiteral("Margherita|Pizza|\u20B9180.00|Active|"),
                                    QStringLiteral("Old Special|Pizza|\u20B912.50|Inactive|"),
                                    QStringLiteral("Loose|None|\u20B90.00|Active|"),
                                    QStringLiteral("Orphan|None|\u20B9-4.00|Active|/nowhere/x.png")}));
    }

    // Drinks and Sides share the value 5 and are expected in the order they were added. The id
    // order, checked on the same rows, ignores display_order altogether.
    void category_rows_follow_display_order()
    {
        add_category(QStringLiteral("Drinks"), 5);
        add_category(QStringLiteral("Pizza"), 1);
        add_category(QStringLiteral("Sides"), 5);
        add_category(QStringLiteral("New"), 0);
        Session session = SessionLocal();
        QStringList rows;
        for (const MenuService::CategoryRow &row : MenuService::category_rows(session))
            rows << row.name + QLatin1Char(':') + row.display_order;
        QCOMPARE(rows, (QStringList{"New:0", "Pizza:1", "Drinks:5", "Sides:5"}));
        QStringList by_id;
        for (const Category &c : MenuService::categories_by_id(session))
            by_id << *c.name;
        QCOMPARE(by_id, (QStringList{"Drinks", "Pizza", "Sides", "New"}));
    }

    // A name another category has is refused with nothing stored, and the same session
    // then stores the next, changed name.
    void save_category_refuses_a_taken_name_and_stays_usable()
    {
        add_category(QStringLiteral("Pizza"), 1);
        Session session = SessionLocal();
        std::optional<Category> category;
        // The name is trimmed before both checks: three spaces count as missing, and " Pizza "
        // clashes with "Pizza".
        QCOMPARE(MenuService::save_category(session, category, QStringLiteral("   "), 3).value_or(QString()),
                 QStringLiteral("Category Name is required."));
        QCOMPARE(MenuService::save_category(session, category, QStringLiteral(" Pizza "), 3).value_or(QString()),
                 QStringLiteral("A category named 'Pizza' already exists."));
        // After a refusal the optional stays empty, so the next call with it is still an add and
        // not an edit of a half-made category.
        QVERIFY(!category);
        QCOMPARE(stored_categories().size(), size_t(1));

        QVERIFY(!MenuService::save_category(session, category, QStringLiteral(" Pasta  "), 3));
        QVERIFY(category);
        QCOMPARE(stored_categories().size(), size_t(2));
        // The last entry is taken to be the row just added.
        QCOMPARE(*stored_categories().back().name, QStringLiteral("Pasta"));
        QCOMPARE(*stored_categories().back().display_order, qint64(3));

        // Keeping its own name is no clash; taking another's is.
        QVERIFY(!MenuService::save_category(session, category, QStringLiteral("Pasta"), 4));
        QCOMPARE(MenuService::save_category(session, category, QStringLiteral("Pizza"), 4).value_or(QString()),
                 QStringLiteral("A category named 'Pizza' already exists."));
        // The refused rename leaves the stored name alone; the 4 below comes from the accepted
        // save before it.
        QCOMPARE(*stored_categories().back().name, QStringLiteral("Pasta"));
        QCOMPARE(*stored_categories().back().display_order, qint64(4));
        // Names differ by case in the store, so "pizza" is a name of its own.
        QVERIFY(!MenuService::save_category(session, category, QStringLiteral("pizza"), 4));
        QCOMPARE(*stored_categories().back().name, QStringLiteral("pizza"));
    }

    // A product on any order line stays, whatever the order's state; one without lines
    // may go. A category with any product, active or not, stays.
    void delete_rules()
    {
        const qint64 pizza = add_category(QStringLiteral("Pizza"));
        const qint64 sides = add_category(QStringLiteral("Sides"));
        const qint64 empty = add_category(QStringLiteral("Empty"));
        // Two products share the category but only this one gets an order line, so the product
        // check must look at the lines of the product itself.
        const qint64 sold = add_product({QStringLiteral("Margherita"), pizza, 180.0, true, QString()});
        const qint64 fresh = add_product({QStringLiteral("Calzone"), pizza, 200.0, true, QString()});
        // Inactive on purpose: it still counts as one product and blocks the deletion of its
        // category.
        add_product({QStringLiteral("Fries"), sides, 100.0, false, QString()});
        add_sold_line(sold);
        Session session = SessionLocal();

        // A check deletes nothing. It reports whether the row was found, then either a refusal or
        // the question to put to the user.
        MenuService::DeleteCheck check = MenuService::check_product_delete(session, sold);
        QVERIFY(check.found);
        QCOMPARE(check.refusal.value_or(QString()),
                 QStringLiteral("Cannot delete 'Margherita' as it is part of past orders. Please edit it and uncheck "
                                "'Active' to hide it."));
        check = MenuService::check_product_delete(session, fresh);
        QVERIFY(check.found && !check.refusal);
        QCOMPARE(check.question, QStringLiteral("Are you sure you want to delete product 'Calzone'?"));
        // An unknown id is reported through found, so callers must look at that before reading the
        // refusal or the question.
        QVERIFY(!MenuService::check_product_delete(session, 999).found);

        QCOMPARE(MenuService::check_category_delete(session, pizza).refusal.value_or(QString()),
                 QStringLiteral("Cannot delete 'Pizza'. It contains 2 products."));
        QCOMPARE(MenuService::check_category_delete(session, sides).refusal.value_or(QString()),
                 QStringLiteral("Cannot delete 'Sides'. It contains 1 products."));
        check = MenuService::check_category_delete(session, empty);
        QVERIFY(check.found && !check.refusal);
        QCOMPARE(check.question, QStringLiteral("Are you sure you want to delete category 'Empty'?"));
        QVERIFY(!MenuService::check_category_delete(session, 999).found);

        // Only the two rows whose checks gave no refusal are deleted. That leaves Margherita and
        // Fries, and the categories Pizza and Sides.
        MenuService::delete_product(session, fresh);
        MenuService::delete_category(session, empty);
        QVERIFY(!stored_product(fresh));
        QCOMPARE(stored_products().size(), size_t(2));
        QCOMPARE(stored_categories().size(), size_t(2));
    }

    void store_copies_into_the_products_folder()
    {
        const QString chosen = write_picture(picture(QStringLiteral("pizza.jpg")), Qt::red);
        // Sets a definite mix of permissions on the source, so the comparison further down tests
        // that the copy takes them over.
        QFile::setPermissions(chosen, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        // The folder does not exist yet, so store has to create it before copying.
        QVERIFY(!QFileInfo::exists(ProductImage::folder()));
        const ProductImage::Stored stored = ProductImage::store(chosen);
        QVERIFY2(stored.ok(), qPrintable(stored.error));
        QCOMPARE(stored.path, QDir::toNativeSeparators(QDir(Config::MEDIA_DIR()).filePath(QStringLiteral("products/pizza.jpg"))));
        QCOMPARE(file_bytes(stored.path), file_bytes(chosen));
        QCOMPARE(QFile::permissions(stored.path), QFile::permissions(chosen));
        QVERIFY(QFileInfo::exists(chosen)); // a copy, not a move
    }

    // Nothing in the folder is ever replaced: a taken name with other contents gives the
    // copy a free name; the same contents under that name, or the folder's own file, are
    // used as they are.
    void store_never_replaces_a_picture_data()
    {
        // Each entry such as "pizza.jpg=blue" is split at the equals sign into a file name and the
        // colour to paint it.
        QTest::addColumn<QStringList>("already");    // files in the folder, name=colour
        QTest::addColumn<QString>("chosen_colour");
        QTest::addColumn<QString>("expected");       // the file name the product gets
        QTest::newRow("free name") << QStringList{} << "red" << "pizza.jpg";
        QTest::newRow("taken by other contents") << QStringList{"pizza.jpg=blue"} << "red" << "pizza-2.jpg";
        QTest::newRow("next taken too") << QStringList{"pizza.jpg=blue", "pizza-2.jpg=green"} << "red" << "pizza-3.jpg";
        QTest::newRow("same contents reused") << QStringList{"pizza.jpg=red"} << "red" << "pizza.jpg";
        // The search compares contents at each taken name: pizza.jpg is blue and differs,
        // pizza-2.jpg is red and matches, so it is used and no pizza-3.jpg appears.
        QTest::newRow("numbered copy reused") << QStringList{"pizza.jpg=blue", "pizza-2.jpg=red"} << "red" << "pizza-2.jpg";
    }
    void store_never_replaces_a_picture()
    {
        QFETCH(QStringList, already);
        QFETCH(QString, chosen_colour);
        QFETCH(QString, expected);
        // Remembers the bytes of every file put in the folder, to prove afterwards that none of
        // them changed. The "same contents" rows rely on write_picture giving equal bytes for
        // equal colours.
        QMap<QString, QByteArray> before;
        for (const QString &entry : already) {
            const QStringList parts = entry.split(QLatin1Char('='));
            before.insert(parts[0], file_bytes(write_picture(in_folder(parts[0]), QColor(parts[1]))));
        }
        const QString chosen = write_picture(picture(QStringLiteral("pizza.jpg")), QColor(chosen_colour));
        const ProductImage::Stored stored = ProductImage::store(chosen);
        QVERIFY2(stored.ok(), qPrintable(stored.error));
        QCOMPARE(QFileInfo(stored.path).fileName(), expected);
        QCOMPARE(file_bytes(stored.path), file_bytes(chosen));
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QCOMPARE(file_bytes(in_folder(it.key())), it.value());
        // One file more than before, unless the expected name was already there and was reused.
        // With blue and green taken the count goes from 2 to 3; with the red numbered copy it
        // stays at 2.
        QCOMPARE(QDir(ProductImage::folder()).entryList(QDir::Files).size(), before.size() + (before.contains(expected) ? 0 : 1));
    }

    // Choosing a picture that already lies in the folder must not make a second, numbered copy of
    // it; the listing still holds one file.
    void store_uses_a_file_of_the_folder_as_it_is()
    {
        const QString own = write_picture(in_folder(QStringLiteral("naan.png")), Qt::yellow);
        const QByteArray bytes = file_bytes(own);
        const ProductImage::Stored stored = ProductImage::store(own);
        QVERIFY2(stored.ok(), qPrintable(stored.error));
        QCOMPARE(stored.path, QDir::toNativeSeparators(own));
        QCOMPARE(file_bytes(own), bytes);
        QCOMPARE(QDir(ProductImage::folder()).entryList(QDir::Files), QStringList{"naan.png"});
    }

    void store_reports_what_failed_data()
    {
        QTest::addColumn<bool>("folder_blocked"); // a file stands where the folder goes
        QTest::addColumn<QString>("reason");
        // The reason is the system's own error text, matched as a part of the message, so this row
        // depends on the platform's wording.
        QTest::newRow("source cannot be read") << false << "No such device or address";
        // Here the message only has to mention the folder's name.
        QTest::newRow("folder cannot be made") << true << "products";
    }
    void store_reports_what_failed()
    {
        QFETCH(bool, folder_blocked);
        QFETCH(QString, reason);
        UnreadableFile broken(picture(QStringLiteral("broken.png")));
        QString chosen = broken.path();
        if (folder_blocked) {
            // A plain file at the folder's path keeps a directory from being made there. The
            // chosen picture is then a readable one, so that the folder is the only cause of
            // failure.
            QFile blocker(ProductImage::folder());
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            chosen = write_picture(picture(QStringLiteral("fine.png")), Qt::red);
        }
        const ProductImage::Stored stored = ProductImage::store(chosen);
        QVERIFY(!stored.ok());
        QVERIFY(stored.path.isEmpty());
        QVERIFY2(stored.error.contains(reason), qPrintable(stored.error));
        // Hidden files are listed too, so a leftover partial copy under a dot name would be
        // noticed. In the blocked row the path is a file, so there is no folder to list.
        if (!folder_blocked)
            QCOMPARE(QDir(ProductImage::folder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void scaled_pictures_keep_their_shape()
    {
        // The smaller of the two ratios sets the scale. For 200x100 in a 40x40 box that is 0.2,
        // giving 40x20; in 140x120 it is 0.7, giving 140x70.
        const QString wide = write_picture(picture(QStringLiteral("wide.png")), Qt::red, 200, 100);
        QCOMPARE(ProductImage::scaled(wide, 40, 40).size(), QSize(40, 20));
        QCOMPARE(ProductImage::scaled(wide, 140, 120).size(), QSize(140, 70));
        // An empty path, a missing file and a file that is no picture all give a null result
        // instead of an error, so callers test isNull.
        QVERIFY(ProductImage::scaled(QString(), 40, 40).isNull());
        QVERIFY(ProductImage::scaled(picture(QStringLiteral("missing.png")), 40, 40).isNull());
        QFile text(picture(QStringLiteral("notes.png")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a picture");
        // Closing writes the buffered text to disk, so the next read finds the real contents
        // behind the .png name.
        text.close();
        QVERIFY(ProductImage::scaled(text.fileName(), 40, 40).isNull());
        QVERIFY(ProductImage::has_picture(wide));
        QVERIFY(!ProductImage::has_picture(QString()));
        // No path at all and an empty path both mean no picture, matching the two ways a product
        // can be without one.
        QVERIFY(!ProductImage::has_picture(std::nullopt));
    }
};

// Starts only a QCoreApplication, so the code under test must get by without a QGuiApplication;
// QPixmap, for one, needs that. The moc include below is required because the Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(TestMenuService)
#include "test_menu_service.moc"
