// The product and category forms: what they show, what they store on "Save", what they
// refuse, the chosen picture, and their sessions ending with them.
#include "menu_test_helpers.h"
#include "menu_ui_helpers.h"

#include "services/product_image.h"
#include "support/memory_limit.h"
#include "support/widget_test.h"
#include "ui/category_dialog.h"
#include "ui/product_dialog.h"
#include "utils/settings_manager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

using namespace menu_test;

namespace {

// Label texts from the top row down, or an empty list when the dialog has no form layout. A row
// has to hold a QLabel in its label cell, as the text is read straight from it.
QStringList form_labels(QDialog &dialog)
{
    QStringList out;
    auto *form = dialog.findChild<QFormLayout *>();
    for (int row = 0; form && row < form->rowCount(); ++row)
        out << qobject_cast<QLabel *>(form->itemAt(row, QFormLayout::LabelRole)->widget())->text();
    return out;
}

// Writes an entry as text and stored value, so Pizza with category id 1 becomes "Pizza=1" and one
// comparison covers order, names and ids.
QStringList combo_entries(QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i) + QLatin1Char('=') + combo->itemData(i).toString();
    return out;
}

} // namespace

// The tests count stored rows from nothing, so the store has to be without products and categories
// when a test starts.
class TestMenuDialogs : public WidgetTest
{
    Q_OBJECT

    QTemporaryDir pictures_; // the operator's own folder of pictures
    QString picture(const QString &name) const { return QDir(pictures_.path()).filePath(name); }

    // Types the form and presses "Save"; the box that follows, if any, is answered.
    SeenMessageBox save(ProductDialog &dialog, const QString &name, const QString &price, bool expect_box)
    {
        dialog.show();
        type_into(dialog.name_input, name);
        type_into(dialog.price_input, price);
        SeenMessageBox seen;
        if (expect_box)
            close_next_message_box(&seen);
        // A message box keeps this click from returning until it is closed, so its closing was
        // arranged beforehand. The caller says whether a box is due; with expect_box false nothing
        // waits for one and the returned value stays unseen.
        QTest::mouseClick(button_named(&dialog, QStringLiteral("Save")), Qt::LeftButton);
        return seen;
    }

    // Presses "Upload Image" and picks `path`; a box that follows is answered.
    SeenMessageBox upload(ProductDialog &dialog, const QString &path, bool expect_box = false)
    {
        dialog.show();
        SeenMessageBox seen;
        // Arranged before the click for the same reason as in save(): chooser and box both open
        // and close within it. An empty path cancels the chooser.
        choose_in_next_file_dialog(path);
        if (expect_box) {
            // armed once the chooser is gone, so that it waits for the box
            QTimer::singleShot(0, [&seen]() { close_next_message_box(&seen); });
        }
        QTest::mouseClick(button_named(&dialog, QStringLiteral("Upload Image")), Qt::LeftButton);
        return seen;
    }

private Q_SLOTS:
    void product_form_layout()
    {
        // Display orders opposite to the ids, so a list sorted by the wrong one shows.
        add_category(QStringLiteral("Pizza"), 9);
        add_category(QStringLiteral("Drinks"), 1);
        ProductDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Add Product"));
        QCOMPARE(dialog.size(), QSize(450, 400));
        QCOMPARE(form_labels(dialog),
                 (QStringList{"Name:", "Category:", QStringLiteral("Price (\u20B9):"), "Image:", "Status:"}));
        // In id order, not by display order; the first entry chosen.
        QCOMPARE(combo_entries(dialog.cat_combo), (QStringList{"Pizza=1", "Drinks=2"}));
        QCOMPARE(dialog.cat_combo->currentIndex(), 0);
        QVERIFY(dialog.active_cb->isChecked());
        QCOMPARE(dialog.active_cb->text(), QStringLiteral("Active"));
        QCOMPARE(dialog.img_lbl->text(), QStringLiteral("No Image"));
        QCOMPARE(dialog.img_lbl->size(), QSize(60, 60));
        QVERIFY(dialog.name_input->text().isEmpty() && dialog.price_input->text().isEmpty());
        QCOMPARE(dialog.price_input->accessibleName(), QStringLiteral("Price (\u20B9)"));
        // The layout places the buttons when the form is shown; before that their heights and
        // positions mean nothing.
        dialog.show();
        QAbstractButton *cancel = button_named(&dialog, QStringLiteral("Cancel"));
        QAbstractButton *save = button_named(&dialog, QStringLiteral("Save"));
        QVERIFY(cancel && save && button_named(&dialog, QStringLiteral("Upload Image")));
        QCOMPARE(save->height(), 40);
        QVERIFY(cancel->x() < save->x());
        QCOMPARE(save->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(dialog.db.is_open());
    }

    // The symbol is read when the form is built.
    void price_label_takes_the_current_symbol()
    {
        Session s = SessionLocal();
        settings::upsert(s, QStringLiteral("currency_symbol"), QStringLiteral("Rs."));  // stored text, never markup
        s.commit();
        // An earlier form may have read the symbol already, and the cached one would hide the new.
        clear_currency_cache();
        ProductDialog dialog;
        QCOMPARE(form_labels(dialog).value(2), QStringLiteral("Price (Rs.):"));
        auto *form = dialog.findChild<QFormLayout *>();
        QCOMPARE(qobject_cast<QLabel *>(form->itemAt(2, QFormLayout::LabelRole)->widget())->textFormat(), Qt::PlainText);
    }

    void add_stores_the_form()
    {
        add_category(QStringLiteral("Pizza"));
        const qint64 drinks = add_category(QStringLiteral("Drinks"));
        ProductDialog dialog;
        dialog.show();
        // Index 1 is Drinks, so a form that stored the first entry regardless would fail below.
        dialog.cat_combo->setCurrentIndex(1);
        // A check box reacts on its indicator and text alone, and the layout may stretch it far
        // beyond them. A point 8 pixels from the left edge lands on the indicator, where the
        // centre might miss.
        QTest::mouseClick(dialog.active_cb, Qt::LeftButton, Qt::NoModifier, QPoint(8, dialog.active_cb->height() / 2));
        // The spaces around both inputs are to be dropped before the price is parsed and the name
        // stored.
        save(dialog, QStringLiteral("  Mango Lassi "), QStringLiteral(" 12.5 "), false);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.db.is_open());
        const std::vector<Product> rows = stored_products();
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(*rows[0].name, QStringLiteral("Mango Lassi"));
        QCOMPARE(*rows[0].selling_price, 12.5);
        QCOMPARE(*rows[0].category_id, drinks);
        QCOMPARE(*rows[0].is_active, false);
        // The path is stored as an empty text and not as null: reading it through * needs a value.
        QCOMPARE(*rows[0].image_path, QString());
        // This rate, the cost price and the inventory flag have no field in the form; a new
        // product gets them as defaults.
        QCOMPARE(*rows[0].gst_rate, 5.0);
        QCOMPARE(*rows[0].cost_price, 0.0);
        QCOMPARE(*rows[0].track_inventory, false);
    }

    void without_categories_the_product_has_none()
    {
        ProductDialog dialog;
        QCOMPARE(dialog.cat_combo->count(), 0);
        save(dialog, QStringLiteral("Water"), QStringLiteral("20"), false);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // With no entry to choose, the column stays null instead of holding an id such as 0 that
        // no category has.
        QVERIFY(!stored_products().at(0).category_id);
    }

    void refusals_keep_the_form_open_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("message");
        const QString required = QStringLiteral("Name and Price are required.");
        const QString not_number = QStringLiteral("Price must be a number.");
        QTest::newRow("no name") << "" << "10" << required;
        // Not empty as typed, but empty once trimmed.
        QTest::newRow("name of spaces") << "   " << "10" << required;
        QTest::newRow("no price") << "Tea" << "" << required;
        // The comma is neither taken as a decimal point, which would give 12.5, nor skipped, which
        // would give 1250.
        QTest::newRow("comma as decimal mark") << "Tea" << "12,50" << not_number;
        QTest::newRow("letters") << "Tea" << "ten" << not_number;
        // The largest double is about 1.8e308, so 1e400 has the form of a number and still no
        // finite value.
        QTest::newRow("too large to be finite") << "Tea" << "1e400" << not_number;
    }
    void refusals_keep_the_form_open()
    {
        QFETCH(QString, name);
        QFETCH(QString, price);
        QFETCH(QString, message);
        ProductDialog dialog;
        const SeenMessageBox seen = save(dialog, name, price, true);
        QVERIFY(seen.seen);
        QCOMPARE(seen.title, QStringLiteral("Error"));
        QCOMPARE(seen.text, message);
        QCOMPARE(seen.icon, QMessageBox::Warning);
        QVERIFY(dialog.isVisible());
        // The input is left as typed, with its spaces; trimming applies to the values checked, not
        // to the fields.
        QCOMPARE(dialog.name_input->text(), name);
        QCOMPARE(dialog.price_input->text(), price);
        QVERIFY(stored_products().empty());
        // The form is still usable: a good price saves.
        save(dialog, QStringLiteral("Tea"), QStringLiteral("15"), false);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // One row: the refused attempt left nothing behind that the second Save could store along
        // with it.
        QCOMPARE(stored_products().size(), size_t(1));
    }

    void edit_shows_the_stored_product_data()
    {
        QTest::addColumn<bool>("known_category");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("price_text");
        QTest::addColumn<bool>("with_picture");
        // A whole price is shown with one decimal, 180.0 and not 180.
        QTest::newRow("whole price, known category, picture") << true << 180.0 << "180.0" << true;
        QTest::newRow("fraction, missing category, no file") << false << 12.5 << "12.5" << false;
    }
    void edit_shows_the_stored_product()
    {
        QFETCH(bool, known_category);
        QFETCH(double, price);
        QFETCH(QString, price_text);
        QFETCH(bool, with_picture);
        add_category(QStringLiteral("Pizza"));
        const qint64 drinks = add_category(QStringLiteral("Drinks"));
        const QString path = with_picture ? write_picture(QDir(ProductImage::folder()).filePath(QStringLiteral("a.png")), Qt::red, 120, 60)
                                          : QDir(ProductImage::folder()).filePath(QStringLiteral("gone.png"));
        // Id 77 belongs to no category: the store holds just Pizza and Drinks, with ids 1 and 2.
        // The path is stored in both cases, whether or not its file exists.
        const qint64 id = add_product({QStringLiteral("Cola"), known_category ? drinks : 77, price, false, path});
        ProductDialog dialog(nullptr, id);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Edit Product"));
        QCOMPARE(dialog.name_input->text(), QStringLiteral("Cola"));
        QCOMPARE(dialog.price_input->text(), price_text);
        QVERIFY(!dialog.active_cb->isChecked());
        // The combo has no entry for id 77, so it stays on its first.
        QCOMPARE(dialog.cat_combo->currentText(), known_category ? QStringLiteral("Drinks") : QStringLiteral("Pizza"));
        QCOMPARE(dialog.selected_image_path, path);
        if (with_picture) {
            // A picture of 120 by 60 is scaled to fit the 60 by 60 label with its proportions
            // kept: halved to 60 by 30.
            QCOMPARE(dialog.img_lbl->pixmap().size(), QSize(60, 30));
        } else {
            QVERIFY(dialog.img_lbl->pixmap().isNull());
            QCOMPARE(dialog.img_lbl->text(), QStringLiteral("No Image"));
        }
        // Save without changes stores what is shown: a missing category becomes the first.
        save(dialog, dialog.name_input->text(), dialog.price_input->text(), false);
        const Product stored = *stored_product(id);
        QCOMPARE(*stored.selling_price, price);
        QCOMPARE(*stored.category_id, known_category ? drinks : qint64(1));
        // The path survives the Save even when its file is gone.
        QCOMPARE(*stored.image_path, path);
        // Still one row, so the Save changed the product and did not add another.
        QCOMPARE(stored_products().size(), size_t(1));
    }

    void chosen_picture_is_copied_at_once()
    {
        QString title, filter, start_dir;
        const QString chosen = write_picture(picture(QStringLiteral("pizza.jpg")), Qt::red, 90, 30);
        ProductDialog dialog;
        dialog.show();
        choose_in_next_file_dialog(chosen, &title, &filter, &start_dir);
        QTest::mouseClick(button_named(&dialog, QStringLiteral("Upload Image")), Qt::LeftButton);
        QCOMPARE(title, QStringLiteral("Select Image"));
        QCOMPARE(filter, QStringLiteral("Images (*.png *.jpg *.jpeg)"));
        QCOMPARE(start_dir, QDir::currentPath());
        // The next choice starts in the current directory again, not where the last one ended.
        choose_in_next_file_dialog(QString(), nullptr, nullptr, &start_dir);
        QTest::mouseClick(button_named(&dialog, QStringLiteral("Upload Image")), Qt::LeftButton);
        QCOMPARE(start_dir, QDir::currentPath());
        const QString copy = QDir(ProductImage::folder()).filePath(QStringLiteral("pizza.jpg"));
        QCOMPARE(dialog.selected_image_path, QDir::toNativeSeparators(copy));
        QCOMPARE(file_bytes(copy), file_bytes(chosen)); // before any Save
        // The longer side sets the scale: 90 by 30 becomes 60 by 20.
        QCOMPARE(dialog.img_lbl->pixmap().size(), QSize(60, 20));
        save(dialog, QStringLiteral("Pizza"), QStringLiteral("200"), false);
        QCOMPARE(*stored_products().at(0).image_path, QDir::toNativeSeparators(copy));
    }

    // Two pictures of one name from different folders: the second must not replace
    // the first product's picture.
    void a_taken_picture_name_gets_a_free_one()
    {
        // Different colours, so that the byte comparisons at the end tell the two files apart.
        const QString first = write_picture(QDir(pictures_.path()).filePath(QStringLiteral("a/pizza.jpg")), Qt::red);
        const QString second = write_picture(QDir(pictures_.path()).filePath(QStringLiteral("b/pizza.jpg")), Qt::blue);
        {
            ProductDialog dialog;
            upload(dialog, first);
            save(dialog, QStringLiteral("Margherita"), QStringLiteral("180"), false);
        }
        ProductDialog dialog;
        upload(dialog, second);
        save(dialog, QStringLiteral("Marinara"), QStringLiteral("160"), false);
        const std::vector<Product> rows = stored_products();
        QCOMPARE(QFileInfo(*rows[0].image_path).fileName(), QStringLiteral("pizza.jpg"));
        // The number goes in front of the extension: pizza.jpg is taken, so the copy is
        // pizza-2.jpg.
        QCOMPARE(QFileInfo(*rows[1].image_path).fileName(), QStringLiteral("pizza-2.jpg"));
        QCOMPARE(file_bytes(*rows[0].image_path), file_bytes(first));
        QCOMPARE(file_bytes(*rows[1].image_path), file_bytes(second));
    }

    void a_picture_that_cannot_be_copied_changes_nothing()
    {
        const QString path = write_picture(QDir(ProductImage::folder()).filePath(QStringLiteral("old.png")), Qt::green);
        const qint64 id = add_product({QStringLiteral("Cola"), std::nullopt, 50.0, true, path});
        // A file that can be chosen but gives an error when it is to be copied; the box must pass
        // on the system's own reason, which ends the text below.
        UnreadableFile broken(picture(QStringLiteral("broken.png")));
        ProductDialog dialog(nullptr, id);
        const SeenMessageBox seen = upload(dialog, broken.path(), true);
        QVERIFY(seen.seen);
        QCOMPARE(seen.title, QStringLiteral("Error"));
        QCOMPARE(seen.icon, QMessageBox::Warning);
        QVERIFY2(seen.text.startsWith(QStringLiteral("Failed to save image: ")), qPrintable(seen.text));
        QVERIFY2(seen.text.endsWith(QStringLiteral("No such device or address")), qPrintable(seen.text));
        QCOMPARE(dialog.selected_image_path, path);
        QCOMPARE(dialog.img_lbl->pixmap().size(), QSize(60, 30));
        // Hidden files are listed too, so a partly written copy under a dotted name would also
        // show.
        QCOMPARE(QDir(ProductImage::folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.png"});
    }

    // A chosen link stands for the file it leads to: that file's folder tells whether
    // the picture is in the product folder already, and its name names the copy.
    void a_linked_picture_is_taken_for_its_target_data()
    {
        QTest::addColumn<QString>("link");   // under the operator's folder, or "media:" + a name in the product folder
        QTest::addColumn<QString>("target"); // the same
        QTest::addColumn<QString>("stored"); // the name the product keeps, in the product folder
        QTest::addColumn<QStringList>("folder_after");

        // The link lies outside the folder and is named cola.png, like the picture another product
        // uses. Its target is in the folder already, so nothing is copied and the product takes
        // pizza.png.
        QTest::newRow("link to a picture in the folder, named as another product's")
            << "cola.png" << "media:pizza.png" << "pizza.png" << QStringList{"cola.png", "pizza.png"};
        // The copy is named after the target. Going by the link's name would meet the cola.png
        // that is there and end in cola-2.png.
        QTest::newRow("link to a picture elsewhere") << "cola.png" << "real/photo.png" << "photo.png"
                                                     << QStringList{"cola.png", "photo.png"};
        // A link in the product folder does not count as a picture in it: the target is copied in
        // as photo.png, and the link stays where it was.
        QTest::newRow("link in the folder to a picture elsewhere")
            << "media:shortcut.png" << "real/photo.png" << "photo.png" << QStringList{"cola.png", "photo.png", "shortcut.png"};
    }

    void a_linked_picture_is_taken_for_its_target()
    {
        QFETCH(QString, link);
        QFETCH(QString, target);
        QFETCH(QString, stored);
        QFETCH(QStringList, folder_after);
        const QDir folder(ProductImage::folder());
        const QTemporaryDir own; // the operator's folder, for this row alone
        // Turns a name from the table into a path: "media:pizza.png" loses its first 6 characters
        // and lies in the product folder, "real/photo.png" lies under the operator's own.
        const auto place = [&](const QString &name) {
            return name.startsWith(QLatin1String("media:")) ? folder.filePath(name.mid(6)) : QDir(own.path()).filePath(name);
        };
        const QString cola = write_picture(folder.filePath(QStringLiteral("cola.png")), Qt::green);
        add_product({QStringLiteral("Cola"), std::nullopt, 50.0, true, QDir::toNativeSeparators(cola)});
        const QByteArray cola_bytes = file_bytes(cola);
        write_picture(place(target), Qt::red, 90, 30);
        // The first argument is the file, the second the link made to it. The file was written
        // just before, so that the link leads somewhere.
        QVERIFY(QFile::link(place(target), place(link)));

        ProductDialog dialog;
        const SeenMessageBox box = upload(dialog, place(link));
        QVERIFY(!box.seen);
        const QString expected = QDir::toNativeSeparators(folder.filePath(stored));
        QCOMPARE(dialog.selected_image_path, expected);
        QCOMPARE(dialog.img_lbl->pixmap().size(), QSize(60, 20));
        save(dialog, QStringLiteral("Pizza"), QStringLiteral("200"), false);
        QCOMPARE(*stored_products().at(1).image_path, expected);
        // The copy must hold the picture itself; a link copied as a link would break when the
        // operator's folder goes away.
        QVERIFY(!QFileInfo(expected).isSymLink());
        QCOMPARE(file_bytes(expected), file_bytes(place(target)));
        // Had the picture been written under the link's name, it would have replaced this file.
        QCOMPARE(file_bytes(cola), cola_bytes);
        // System makes the list include links that lead nowhere, which QDir leaves out otherwise,
        // and sorting by name gives the order of the expected lists.
        QCOMPARE(folder.entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name), folder_after);
    }

    // A picture far larger than the memory left is copied block by block, in a child
    // process whose address space is limited; the form goes on as ever.
    void a_huge_picture_is_copied_under_a_memory_limit()
    {
        constexpr qint64 kMargin = 48 << 20;
        constexpr int kBlocks = 150; // of 1 MB: three times the margin
        // The parent process prepares the file and starts this same test in a child, then reports
        // the child's result. The child skips this block and does the work below under the limit.
        if (!memory_limit::in_child()) {
            const QString path = picture(QStringLiteral("huge.jpg"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QByteArray block(1 << 20, '\0');
            for (int i = 0; i < kBlocks; ++i) {
                // The mark makes a block that is skipped, repeated or out of place change the
                // hash. For i from 128 on char(i) may be negative, but the 150 values still
                // differ.
                block[i] = char(i); // no two blocks alike
                QCOMPARE(f.write(block), block.size());
            }
            f.close();
            // The hash is taken here, without the limit, and handed over as hex digits, since an
            // environment variable cannot hold zero bytes.
            const memory_limit::ChildRun run = memory_limit::run_in_child(
                {{"TAVOLIX_HUGE_PICTURE", path.toUtf8()}, {"TAVOLIX_HUGE_PICTURE_HASH", file_hash(path).toHex()}});
            QVERIFY2(run.passed, qPrintable(run.output));
            return;
        }
        ProductDialog dialog;
        dialog.show();
        // The form is built and shown first, so the 48 MB are left for the copy and what follows
        // it.
        memory_limit::apply(kMargin);
        const SeenMessageBox box = upload(dialog, qEnvironmentVariable("TAVOLIX_HUGE_PICTURE"));
        QVERIFY(!box.seen);
        const QString copy = QDir(ProductImage::folder()).filePath(QStringLiteral("huge.jpg"));
        QCOMPARE(dialog.selected_image_path, QDir::toNativeSeparators(copy));
        // Compared by hash: the 150 MB of the copy would not fit in the margin at once.
        QCOMPARE(file_hash(copy).toHex(), qgetenv("TAVOLIX_HUGE_PICTURE_HASH"));
        QCOMPARE(dialog.img_lbl->text(), QStringLiteral("No Image")); // no picture inside
        save(dialog, QStringLiteral("Pizza"), QStringLiteral("200"), false);
        QCOMPARE(*stored_products().at(0).image_path, QDir::toNativeSeparators(copy));
    }

    // With no memory left to copy the picture, the copy fails as any other failure does,
    // with a reason for the form's box, and leaves nothing in the folder.
    void a_picture_without_memory_to_copy_it_is_refused()
    {
        if (!memory_limit::in_child()) {
            const QString chosen = picture(QStringLiteral("tight.jpg"));
            QFile f(chosen);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(QByteArray(4 << 20, 'x')), qint64(4 << 20));
            f.close();
            const memory_limit::ChildRun run = memory_limit::run_in_child({{"TAVOLIX_PICTURE", chosen.toUtf8()}});
            QVERIFY2(run.passed, qPrintable(run.output));
            return;
        }
        // The folder is made before the limit applies, so a failure below comes from the copy and
        // not from this step. It also gives the listing at the end a folder to read.
        QDir().mkpath(ProductImage::folder());
        // 64 << 10 is 65536 bytes, against a picture of 4194304.
        memory_limit::apply(64 << 10); // less than one block of the copy
        // store() is called without a form, as a form and its message box would need memory
        // themselves.
        const ProductImage::Stored stored = ProductImage::store(qEnvironmentVariable("TAVOLIX_PICTURE"));
        // The comparisons and the listing allocate memory, so the limit has to go first.
        memory_limit::lift();
        QCOMPARE(stored.error, QStringLiteral("not enough memory"));
        QCOMPARE(stored.path, QString());
        QCOMPARE(QDir(ProductImage::folder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // The copy stays in the folder; the product keeps its picture.
    void cancel_after_choosing_keeps_the_stored_picture()
    {
        const qint64 id = add_product({QStringLiteral("Cola"), std::nullopt, 50.0, true, QString()});
        const QString chosen = write_picture(picture(QStringLiteral("cola.png")), Qt::red);
        ProductDialog dialog(nullptr, id);
        upload(dialog, chosen);
        QTest::mouseClick(button_named(&dialog, QStringLiteral("Cancel")), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // The path chosen in the form is dropped with it; the row still has the empty one.
        QCOMPARE(*stored_product(id)->image_path, QString());
        QVERIFY(QFileInfo::exists(QDir(ProductImage::folder()).filePath(QStringLiteral("cola.png"))));
        // A cancelled chooser changes nothing either.
        ProductDialog again(nullptr, id);
        upload(again, QString());
        QCOMPARE(again.selected_image_path, QString());
        QCOMPARE(again.img_lbl->text(), QStringLiteral("No Image"));
    }

    void category_form_layout()
    {
        CategoryDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Add Category"));
        QCOMPARE(dialog.size(), QSize(300, 240)); // with the kitchen station row
        QCOMPARE(form_labels(dialog), (QStringList{"Name:", "Display Order:", "Station:"}));
        QCOMPARE(dialog.order_input->value(), 0);
        QCOMPARE(dialog.order_input->minimum(), 0);
        QCOMPARE(dialog.order_input->maximum(), 100);
        QCOMPARE(dialog.order_input->accessibleName(), QStringLiteral("Display Order"));
        dialog.show();
        QVERIFY(button_named(&dialog, QStringLiteral("Cancel"))->x() < button_named(&dialog, QStringLiteral("Save"))->x());
        // The order cannot be typed outside 0 to 100.
        dialog.order_input->setFocus();
        // Ctrl+A selects the 0, so the digits replace it. 2 and 25 are within the range, 250 is
        // not, so the last digit must not take effect as typed.
        QTest::keyClick(dialog.order_input, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(dialog.order_input, QStringLiteral("250"));
        QVERIFY(dialog.order_input->value() <= 100);

        const qint64 id = add_category(QStringLiteral("Pizza"), 7);
        CategoryDialog edit(nullptr, id);
        QCOMPARE(edit.windowTitle(), QStringLiteral("Edit Category"));
        QCOMPARE(edit.name_input->text(), QStringLiteral("Pizza"));
        QCOMPARE(edit.order_input->value(), 7);
    }

    void category_save_and_refusals()
    {
        add_category(QStringLiteral("Pizza"), 1);
        CategoryDialog dialog;
        dialog.show();
        SeenMessageBox seen;
        type_into(dialog.name_input, QStringLiteral("   "));
        close_next_message_box(&seen);
        click(button_named(&dialog, QStringLiteral("Save")));
        QCOMPARE(seen.text, QStringLiteral("Category Name is required."));
        QVERIFY(dialog.isVisible());

        // A name another category has: the form stays open with its input, and its
        // session serves the next Save.
        type_into(dialog.name_input, QStringLiteral(" Pizza "));
        // Set before the refused Save and not touched again: the 4 stored at the end shows that
        // the input was kept.
        dialog.order_input->setValue(4);
        // Cleared, so that the checks below cannot pass on what the first box left.
        seen = SeenMessageBox{};
        close_next_message_box(&seen);
        click(button_named(&dialog, QStringLiteral("Save")));
        QCOMPARE(seen.title, QStringLiteral("Error"));
        // The name is trimmed before it is compared and quoted: " Pizza " is reported as 'Pizza'.
        QCOMPARE(seen.text, QStringLiteral("A category named 'Pizza' already exists."));
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.name_input->text(), QStringLiteral(" Pizza "));
        QCOMPARE(dialog.order_input->value(), 4);
        QVERIFY(dialog.db.is_open());
        QCOMPARE(stored_categories().size(), size_t(1));

        type_into(dialog.name_input, QStringLiteral("  Pasta "));
        click(button_named(&dialog, QStringLiteral("Save")));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const std::vector<Category> rows = stored_categories();
        QCOMPARE(rows.size(), size_t(2));
        QCOMPARE(*rows[1].name, QStringLiteral("Pasta"));
        QCOMPARE(*rows[1].display_order, qint64(4));
    }

    // A Save the store refuses is reported inside the form, which keeps its input; its
    // session serves the next Save once the store takes it again.
    void a_failing_store_keeps_the_form_open_data()
    {
        QTest::addColumn<bool>("category_form");
        QTest::newRow("product") << false;
        QTest::newRow("category") << true;
    }
    void a_failing_store_keeps_the_form_open()
    {
        QFETCH(bool, category_form);
        const QString table = category_form ? QStringLiteral("categories") : QStringLiteral("products");
        // Takes the table out of the form's reach without losing its rows or columns, and puts it
        // back when called with the names swapped. It uses and commits a session of its own, so
        // the form's session finds the change.
        const auto rename = [](const QString &from, const QString &to) {
            Session s = SessionLocal();
            s.execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(from, to));
            s.commit();
        };
        // Both forms derive from SessionDialog, so the steps after the branches are written once
        // and reach the session through its db.
        std::unique_ptr<SessionDialog> dialog;
        QLineEdit *name = nullptr;
        if (category_form) {
            auto form = std::make_unique<CategoryDialog>();
            // Taken while the type is still known; the form owns the field, so the pointer stays
            // good after the move into dialog.
            name = form->name_input;
            dialog = std::move(form);
        } else {
            auto form = std::make_unique<ProductDialog>();
            name = form->name_input;
            type_into(form->price_input, QStringLiteral("90"));
            dialog = std::move(form);
        }
        dialog->show();
        type_into(name, QStringLiteral("Soup"));
        // Renamed once the form is up, so that the failure comes from Save and not from opening
        // the form.
        rename(table, QStringLiteral("moved_away"));
        SeenMessageBox seen;
        close_next_message_box(&seen);
        click(button_named(dialog.get(), QStringLiteral("Save")));
        QCOMPARE(seen.title, QStringLiteral("Error"));
        QCOMPARE(seen.icon, QMessageBox::Critical);
        const QString lead = category_form ? QStringLiteral("Failed to save category: ") : QStringLiteral("Failed to save product: ");
        QVERIFY2(seen.text.startsWith(lead) && seen.text.contains(QStringLiteral("no such table")), qPrintable(seen.text));
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->db.is_open());
        QCOMPARE(name->text(), QStringLiteral("Soup"));

        rename(QStringLiteral("moved_away"), table);
        click(button_named(dialog.get(), QStringLiteral("Save")));
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        // Exactly one row: the failed attempt must not be stored along with the second.
        QCOMPARE(category_form ? stored_categories().size() : stored_products().size(), size_t(1));
    }

    // Whichever way a form ends, its session closes; only Save stores.
    void sessions_end_with_the_form_data()
    {
        QTest::addColumn<bool>("category_form");
        QTest::addColumn<QString>("how");
        // Two forms in four ways give eight rows, named such as "category, Escape".
        for (bool category_form : {false, true})
            for (const char *how : {"Save", "Cancel", "Escape", "close button"})
                QTest::addRow("%s, %s", category_form ? "category" : "product", how) << category_form << QString::fromLatin1(how);
    }
    void sessions_end_with_the_form()
    {
        QFETCH(bool, category_form);
        QFETCH(QString, how);
        std::unique_ptr<SessionDialog> dialog;
        if (category_form) {
            auto form = std::make_unique<CategoryDialog>();
            // Both forms get input that would be accepted, so that an empty store after Cancel,
            // Escape or closing is not due to a refusal.
            type_into(form->name_input, QStringLiteral("Soups"));
            dialog = std::move(form);
        } else {
            auto form = std::make_unique<ProductDialog>();
            type_into(form->name_input, QStringLiteral("Soup"));
            type_into(form->price_input, QStringLiteral("90"));
            dialog = std::move(form);
        }
        dialog->show();
        QVERIFY(dialog->db.is_open());
        // "Save" and "Cancel" are the captions of the buttons, so the last branch finds them by
        // the row's own word.
        if (how == QLatin1String("Escape"))
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
        else if (how == QLatin1String("close button"))
            dialog->close();
        else
            click(button_named(dialog.get(), how));
        QVERIFY(!dialog->isVisible());
        // The dialog object still exists, so the session was closed by the form ending, not by a
        // destructor.
        QVERIFY(!dialog->db.is_open());
        const bool saved = how == QLatin1String("Save");
        QCOMPARE(dialog->result(), int(saved ? QDialog::Accepted : QDialog::Rejected));
        QCOMPARE(category_form ? stored_categories().size() : stored_products().size(), size_t(saved ? 1 : 0));
    }
};

QTEST_MAIN(TestMenuDialogs)
#include "test_menu_dialogs.moc"
