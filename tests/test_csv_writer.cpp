// The CSV writer shared by the product export and the sales report.

#include "utils/csv_writer.h"

#include <QtTest>

// Runs single values through csv::field from a table, then one whole record through csv::record,
// so both the quoting rule and the line ending are pinned down.
class TestCsvWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fields_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");

        QTest::newRow("bare") << "Paneer Tikka" << "Paneer Tikka";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("comma") << "INV,1" << "\"INV,1\"";
        // A quote inside a value is doubled and the value wrapped in quotes: 12" becomes "12""
        // with the wrapping.
        QTest::newRow("quote") << "12\" pizza" << "\"12\"\" pizza\"";
        QTest::newRow("line feed") << "a\nb" << "\"a\nb\"";
        QTest::newRow("carriage return") << "a\rb" << "\"a\rb\"";
        QTest::newRow("spaces stay bare") << "  x  " << "  x  ";
    }

    void fields()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        QCOMPARE(csv::field(text), written);
    }

    void record_ends_with_crlf()
    {
        // The null QString in the middle leaves nothing between its two commas.
        QCOMPARE(csv::record({QStringLiteral("Name"), QString(), QStringLiteral("a,b")}),
                 QStringLiteral("Name,,\"a,b\"\r\n"));
        QCOMPARE(csv::kUtf8Bom.size(), 3);
    }
};

QTEST_APPLESS_MAIN(TestCsvWriter)
#include "test_csv_writer.moc"
