/*
 * Checks how EventAlerter turns POST_EVENT statements into alert signals, using a real engine.
 * Each test gets a fresh database with two connections: the alerter listens on m_connection while
 * m_poster posts. The tests start the alerter, wait out the baseline, post and commit, then
 * compare the recorded name and count. Where silence is expected they wait a fixed time, because
 * nothing signals that an event did not come.
 */
#include "platform/fb/Fb.h"
#include "platform/fb/tests/FbTestSupport.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace fb;

namespace {

const QString changed = QStringLiteral("DIARY_CHANGED");

// Time for the engine's first, baseline callback to arrive and be handled.
constexpr int baselineMs = 300;

// Names go into the SQL text unescaped, so they must not contain a quote. {A, A} becomes "BEGIN
// POST_EVENT 'A'; POST_EVENT 'A'; END", which posts A twice in one transaction.
void postAndCommit(Connection &connection, const QStringList &names)
{
    QString body;
    for (const QString &name : names)
        body += QStringLiteral("POST_EVENT '%1'; ").arg(name);
    Transaction write(connection, TransactionKind::Snapshot);
    Statement post(write, QStringLiteral("EXECUTE BLOCK AS BEGIN %1END").arg(body));
    post.execute();
    write.commit();
}

} // namespace

class TestFbEvents : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void postsArriveAfterCommitAsCounts();
    void restartDoesNotReportOldPosts();
    void connectionGoesAwayWhileActive_data();
    void connectionGoesAwayWhileActive();

private:
    std::unique_ptr<fbtest::TempDatabase> m_db;
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<Connection> m_poster;
};

void TestFbEvents::initTestCase()
{
    FBTEST_REQUIRE_ENGINE();
}

void TestFbEvents::init()
{
    m_db = std::make_unique<fbtest::TempDatabase>();
    m_connection = std::make_unique<Connection>();
    m_connection->create(m_db->params());
    m_poster = std::make_unique<Connection>();
    m_poster->open(m_db->params());
}

void TestFbEvents::cleanup()
{
    // Both connections go before the folder that holds their database file.
    m_poster.reset();
    m_connection.reset();
    m_db.reset();
}

void TestFbEvents::postsArriveAfterCommitAsCounts()
{
    EventAlerter alerter(*m_connection, {changed, QStringLiteral("OTHER")});
    QSignalSpy alerts(&alerter, &EventAlerter::alert);
    alerter.start();
    QVERIFY(alerter.isActive());
    QTest::qWait(baselineMs);
    QCOMPARE(alerts.count(), 0);

    Transaction write(*m_poster, TransactionKind::Snapshot);
    Statement post(write, QStringLiteral("EXECUTE BLOCK AS BEGIN POST_EVENT '%1'; POST_EVENT '%1'; END").arg(changed));
    post.execute();
    // The transaction is still open here, so this wait shows that a post alone raises no alert
    // until its commit.
    QTest::qWait(baselineMs);
    QCOMPARE(alerts.count(), 0);
    write.commit();
    QVERIFY(alerts.wait(5000));
    // Leaves time for a surplus second alert, which would show up if the two posts were reported
    // separately.
    QTest::qWait(100);
    QCOMPARE(alerts.count(), 1);
    QCOMPARE(alerts.at(0), (QVariantList{changed, 2}));

    postAndCommit(*m_poster, {changed});
    QVERIFY(alerts.wait(5000));
    QCOMPARE(alerts.count(), 2);
    QCOMPARE(alerts.at(1), (QVariantList{changed, 1}));
}

void TestFbEvents::restartDoesNotReportOldPosts()
{
    EventAlerter alerter(*m_connection, {changed});
    QSignalSpy alerts(&alerter, &EventAlerter::alert);
    alerter.start();
    QTest::qWait(baselineMs);
    alerter.stop();
    QVERIFY(!alerter.isActive());

    // Posted while the alerter is stopped. If the restart compared against the old baseline, these
    // three would be reported as an alert with count 3.
    postAndCommit(*m_poster, {changed, changed, changed});
    QTest::qWait(baselineMs);
    QCOMPARE(alerts.count(), 0);

    alerter.start();
    QTest::qWait(baselineMs);
    QCOMPARE(alerts.count(), 0);
    postAndCommit(*m_poster, {changed});
    QVERIFY(alerts.wait(5000));
    QCOMPARE(alerts.at(0), (QVariantList{changed, 1}));
}

void TestFbEvents::connectionGoesAwayWhileActive_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::newRow("connection closed") << false;
    QTest::newRow("connection destroyed") << true;
}

void TestFbEvents::connectionGoesAwayWhileActive()
{
    QFETCH(bool, destroy);
    EventAlerter alerter(*m_connection, {changed});
    QSignalSpy alerts(&alerter, &EventAlerter::alert);
    alerter.start();
    // The baseline callback may still be on its way.
    if (destroy)
        m_connection.reset();
    else
        m_connection->close();
    // stop() was not called: losing the connection must itself make the alerter inactive, even
    // when the Connection object is destroyed before the alerter.
    QVERIFY(!alerter.isActive());
    // m_poster has its own attachment, so it can still post after m_connection is gone.
    postAndCommit(*m_poster, {changed});
    QTest::qWait(baselineMs);
    QCOMPARE(alerts.count(), 0);
    if (destroy)
        return;

    // The same alerter must work again once its Connection object is reopened, and count only the
    // new post.
    m_connection->open(m_db->params());
    alerter.start();
    QTest::qWait(baselineMs);
    postAndCommit(*m_poster, {changed});
    QVERIFY(alerts.wait(5000));
    QCOMPARE(alerts.at(0), (QVariantList{changed, 1}));
}

QTEST_GUILESS_MAIN(TestFbEvents)
#include "tst_fbevents.moc"
