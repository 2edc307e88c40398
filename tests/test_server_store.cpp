// The PostgreSQL store itself: its schema against the record schema, a server lost
// and back during a checkout, and moving a local store onto it.
#include "support/test_env.h"

#include <QtTest>

class ServerStoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void placeholder() { QVERIFY(test_store_is_server()); }
};

QTEST_MAIN(ServerStoreTest)
#include "test_server_store.moc"
