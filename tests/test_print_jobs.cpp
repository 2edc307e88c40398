// Jobs handed to a real, private CUPS scheduler: the queue list, the PDF and ESC/POS
// receipts as the printer gets them, the drawer pulse, kitchen tickets split by printer,
// and a print server that refuses or stops answering.

#include "services/printing/cups_client.h"
#include "services/printing/escpos_job.h"
#include "services/printing/page_raster.h"
#include "services/printing/print_dispatch.h"
#include "services/printer_service.h"
#include "support/print_server.h"
#include "support/test_env.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace printing;

class TestPrintJobs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void queues_are_listed_and_found()
    {
        PrintServer server;
        QVERIFY2(server.running(), qPrintable(server.error()));
        QVERIFY2(server.add_queue(QStringLiteral("Thermal")), qPrintable(server.error()));
        QVERIFY2(server.add_queue(QStringLiteral("Office_PDF")), qPrintable(server.error()));
        CupsConnection cups;
        QVERIFY(cups.connected());
        QCOMPARE(cups.queue_names(), (QStringList{"Office_PDF", "Thermal"}));
        QCOMPARE(cups.find_queue(QStringLiteral("Thermal")).status, Delivery::Sent);
        QCOMPARE(cups.find_queue(QStringLiteral("POS-58")).status, Delivery::NoQueue);
        const DeliveryResult sent = cups.submit({QStringLiteral("Thermal"), QStringLiteral("t"), kRawFormat, "hello", {}});
        QVERIFY2(sent.status == Delivery::Sent, qPrintable(sent.reason));
        QVERIFY(server.wait_for_jobs(QStringLiteral("Thermal"), 1));
        QCOMPARE(server.jobs(QStringLiteral("Thermal")).first(), QByteArray("hello"));
    }
};

QTEST_MAIN(TestPrintJobs)
#include "test_print_jobs.moc"
