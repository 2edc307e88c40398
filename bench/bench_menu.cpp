// The menu page's products table: reading 500 products with their category names in two
// statements (MenuService::product_rows), against the same rows read with one category
// look-up per product; and the cost of scaling the row pictures of one load.

#include "bench.h"

#include "config.h"
#include "database/db.h"
#include "database/seed.h"
#include "services/menu_service.h"
#include "services/product_image.h"

#include <QDir>
#include <QHash>
#include <QImage>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int kProducts = 500;
// 500 products over 12 categories puts 42 in each of the first eight and 41 in each of the other
// four.
constexpr int kCategories = 12;
// Only the first 60 products get a picture; the rest have an empty path.
constexpr int kPictures = 60;
constexpr int kRuns = 21;

// Works on whichever store the engine is set to, so run() must choose the file first.
void fill_store(const QString &picture_dir)
{
    create_missing_tables();
    Session session = SessionLocal();
    std::vector<const Category *> added;
    for (int c = 0; c < kCategories; ++c) {
        Category category;
        category.name = QStringLiteral("Category %1").arg(c);
        category.display_order = c;
        // Points at the object that add() returns, not at the local copy, because the ids are read
        // through these pointers after the flush. They must stay valid while further categories
        // are added.
        added.push_back(&session.add(category));
    }
    session.flush(); // assigns the ids
    std::vector<qint64> categories;
    for (const Category *category : added)
        categories.push_back(category->id);
    for (int p = 0; p < kProducts; ++p) {
        Product product;
        product.name = QStringLiteral("Dish %1").arg(p);
        product.category_id = categories[p % kCategories];
        product.selling_price = 50.0 + p;
        // Only the path is stored here; the file itself is written after the commit. The name
        // pattern must match the one below and the one in run().
        product.image_path = p < kPictures ? QDir(picture_dir).filePath(QStringLiteral("dish-%1.jpg").arg(p)) : QString();
        session.add(product);
    }
    session.commit();
    QImage image(800, 600, QImage::Format_RGB32);
    for (int p = 0; p < kPictures; ++p) {
        // Hue steps of 6 degrees run from 0 to 354, so each of the 60 pictures has its own colour.
        image.fill(QColor::fromHsv(p * 6 % 360, 160, 220));
        image.save(QDir(picture_dir).filePath(QStringLiteral("dish-%1.jpg").arg(p)));
    }
}

// The rows as a reader that asks for each product's category would build them.
size_t rows_with_lookup_per_product(Session &session)
{
    // Counting the categories found puts the look-ups to use and lets run() check that every
    // product had one.
    size_t named = 0;
    for (const Product &product : session.query<Product>().order_by(QStringLiteral("id")).all())
        if (relations::category(session, product))
            ++named;
    return named;
}

double run()
{
    QTemporaryDir dir;
    const QString previous_engine = engine().path();
    engine().setup(QDir(dir.path()).filePath(QStringLiteral("menu.db")));
    fill_store(dir.path());

    std::vector<double> two_reads_us;
    std::vector<double> per_product_us;
    {
        // Both readers share this session through all the rounds. The block ends it before the
        // engine is set back.
        Session session = SessionLocal();
        for (int run = 0; run < kRuns; ++run) {
            // The two readers alternate within each round, so a slow spell of the machine tends to
            // touch both.
            auto start = std::chrono::steady_clock::now();
            const auto rows = MenuService::product_rows(session, QStringLiteral("\u20B9"));
            two_reads_us.push_back(elapsed_us(start));
            start = std::chrono::steady_clock::now();
            const size_t named = rows_with_lookup_per_product(session);
            per_product_us.push_back(elapsed_us(start));
            // A wrong count is reported on standard error without stopping, which leaves the
            // figures on standard output in their usual form.
            if (rows.size() != size_t(kProducts) || named != size_t(kProducts))
                std::fprintf(stderr, "menu bench: unexpected row count\n");
        }
    }

    // One load's pictures: each file read and scaled to the 40 x 40 row picture once.
    std::vector<double> pictures_us;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        // A new table for each pass, so the 60 results are stored afresh every time.
        QHash<QString, QImage> scaled;
        for (int p = 0; p < kPictures; ++p) {
            const QString path = QDir(dir.path()).filePath(QStringLiteral("dish-%1.jpg").arg(p));
            scaled.insert(path, ProductImage::scaled(path, 40, 40));
        }
        pictures_us.push_back(elapsed_us(start));
    }
    // The engine must leave the temporary store before dir goes out of scope and deletes it.
    engine().setup(previous_engine);

    const double ours = median(two_reads_us);
    const double naive = median(per_product_us);
    std::printf("menu_products: %d\n", kProducts);
    std::printf("menu_rows_two_reads_median_us: %.1f\n", ours);
    std::printf("menu_rows_lookup_per_product_median_us: %.1f\n", naive);
    // The median covers a whole pass of 60 pictures, not one picture, and is divided by 1000 to
    // turn microseconds into milliseconds.
    std::printf("menu_row_pictures_%d_scaled_median_ms: %.1f\n", kPictures, median(pictures_us) / 1000.0);
    // Below 1 the two-statement read wins: 500 us against 2000 us gives 0.25.
    return ours / naive;
}

} // namespace

static Benchmark reg(3, "menu_rows_vs_lookup_per_product", run);
