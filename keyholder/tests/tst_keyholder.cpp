/*
 * Tests the key holder through its plug-in interface, without an engine. Holder gets its plug-in
 * from the factory, FakeClientCallback plays the client that supplies the key, and heldKey reads
 * back what was stored. The tests cover filling, refilling, copying, handles and reference counts.
 * The last one inspects the built library instead, so it needs nm and the QUILLORA_BIN_DIR
 * variable.
 */
#include "keyholder/KeyHolder.h"

#include <QByteArray>
#include <QProcess>
#include <QTest>

#include <cstring>

using vantrel::TQzKeyHolder;

namespace {

// A client callback that writes `bytes` (at most the buffer offered) and
// answers with `answer`, counting its calls.
class FakeClientCallback final : public Firebird::ICryptKeyCallbackImpl<FakeClientCallback, vantrel::Status>
{
public:
    // The answer is separate from the bytes, so a test can claim more or fewer than were written.
    FakeClientCallback(QByteArray bytes, unsigned answer)
        : m_bytes(std::move(bytes))
        , m_answer(answer)
    {}

    unsigned callback(unsigned dataLength, const void *data, unsigned bufferLength, void *buffer) override
    {
        ++calls;
        offeredLength = bufferLength;
        sentData = dataLength != 0 || data != nullptr;
        // Bounded by both sizes, so neither m_bytes nor the offered buffer is overrun, even when
        // the answer is 1000.
        std::memcpy(buffer, m_bytes.constData(), std::min<size_t>(m_bytes.size(), bufferLength));
        return m_answer;
    }

    int calls = 0;
    unsigned offeredLength = 0;
    bool sentData = false;

private:
    QByteArray m_bytes;
    unsigned m_answer;
};

// Consecutive values make a shifted or shortened copy show up in a comparison: pattern(4, '0') is
// "0123".
QByteArray pattern(int length, char first)
{
    QByteArray bytes(length, '\0');
    for (int i = 0; i < length; ++i)
        bytes[i] = char(first + i);
    return bytes;
}

// The default room of 64 exceeds KeySize, so the whole key comes back, cut to the count that
// getKey reports.
QByteArray heldKey(const TQzKeyHolder &holder, unsigned room = 64)
{
    QByteArray buffer(int(room), '\0');
    const unsigned count = holder.getKey(room, buffer.data());
    return buffer.left(int(count));
}

// Holders come from the factory as the engine gets them, and go through release.
struct Holder
{
    Holder()
    {
        // The factory may go at the end of this constructor, because the plug-in keeps no pointer
        // to it.
        vantrel::TQzFactory factory;
        plugin = static_cast<TQzKeyHolder *>(factory.createPlugin(&status, nullptr));
    }
    ~Holder()
    {
        // Drops the reference that createPlugin took. A test that has released the plug-in itself
        // must set the pointer to null first.
        if (plugin)
            plugin->release();
    }
    vantrel::Status status{nullptr};
    TQzKeyHolder *plugin = nullptr;
};

} // namespace

class TestKeyHolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstCallbackFillsTheHolder_data()
    {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<unsigned>("answer");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("held");

        QTest::newRow("32 bytes") << pattern(32, 'a') << 32u << 1 << pattern(32, 'a');
        QTest::newRow("the whole 40 bytes") << pattern(40, 'A') << 40u << 1 << pattern(40, 'A');
        // An answer of 0 counts as no key, hence the result 0.
        QTest::newRow("empty password") << QByteArray() << 0u << 0 << QByteArray();
        QTest::newRow("count above the buffer is clamped") << pattern(40, 'k') << 1000u << 1 << pattern(40, 'k');
        // The answer decides, not the bytes written: ten arrive, four are claimed, and only "0123"
        // is held.
        QTest::newRow("count below what was written") << pattern(10, '0') << 4u << 1 << pattern(4, '0');
    }

    void firstCallbackFillsTheHolder()
    {
        QFETCH(QByteArray, written);
        QFETCH(unsigned, answer);
        QFETCH(int, result);
        QFETCH(QByteArray, held);

        Holder h;
        FakeClientCallback client(written, answer);
        QCOMPARE(h.plugin->keyCallback(&h.status, &client), result);
        QCOMPARE(client.calls, 1);
        // The holder must offer its full 40 bytes and, as the next check shows, send no data of
        // its own.
        QCOMPARE(client.offeredLength, vantrel::KeySize);
        QVERIFY(!client.sentData);
        QCOMPARE(heldKey(*h.plugin), held);
    }

    void heldKeyIsKeptAndNotAskedAgain()
    {
        Holder h;
        FakeClientCallback first(pattern(32, 'a'), 32);
        FakeClientCallback second(pattern(32, 'z'), 32);
        QCOMPARE(h.plugin->keyCallback(&h.status, &first), 1);
        QCOMPARE(h.plugin->keyCallback(&h.status, &second), 1);
        // A null callback still gives 1 here, because the holder looks at its stored length before
        // it looks at the callback.
        QCOMPARE(h.plugin->keyCallback(&h.status, nullptr), 1);
        QCOMPARE(second.calls, 0);
        QCOMPARE(heldKey(*h.plugin), pattern(32, 'a'));
    }

    void emptyHolderAsksAgain()
    {
        Holder h;
        QCOMPARE(h.plugin->keyCallback(&h.status, nullptr), 0);
        FakeClientCallback none(QByteArray(), 0);
        // Neither a missing callback nor an answer of 0 may settle the holder; the third call must
        // still be able to fill it.
        QCOMPARE(h.plugin->keyCallback(&h.status, &none), 0);
        FakeClientCallback later(pattern(8, 'p'), 8);
        QCOMPARE(h.plugin->keyCallback(&h.status, &later), 1);
        QCOMPARE(heldKey(*h.plugin), pattern(8, 'p'));
    }

    void getKeyCopiesAtMostWhatIsAsked_data()
    {
        QTest::addColumn<unsigned>("held");
        QTest::addColumn<unsigned>("room");
        QTest::addColumn<unsigned>("copied");

        QTest::newRow("smaller buffer") << 32u << 16u << 16u;
        QTest::newRow("larger buffer") << 32u << 64u << 32u;
        QTest::newRow("no room") << 32u << 0u << 0u;
        // Here the client answers 0, so nothing is held and a room of 40 still yields 0 bytes.
        QTest::newRow("empty holder") << 0u << 40u << 0u;
    }

    void getKeyCopiesAtMostWhatIsAsked()
    {
        QFETCH(unsigned, held);
        QFETCH(unsigned, room);
        QFETCH(unsigned, copied);

        Holder h;
        FakeClientCallback client(pattern(int(held), 'a'), held);
        (void)h.plugin->keyCallback(&h.status, &client);
        // Guard bytes after the room offered must stay untouched.
        QByteArray buffer(int(room) + 8, '#');
        QCOMPARE(h.plugin->getKey(room, buffer.data()), copied);
        QCOMPARE(buffer.left(int(copied)), pattern(int(copied), 'a'));
        // Everything after the copied bytes must still be '#'. With 32 held and a room of 16, the
        // buffer has 24 bytes and the last 8 are checked; with a room of 64 it has 72, and the
        // last 40 are checked.
        QCOMPARE(buffer.mid(int(copied)), QByteArray(int(room) + 8 - int(copied), '#'));
    }

    void handlesAnswerWithTheKey()
    {
        Holder h;
        FakeClientCallback client(pattern(32, 'a'), 32);
        (void)h.plugin->keyCallback(&h.status, &client);
        Firebird::ICryptKeyCallback *handle = h.plugin->keyHandle(&h.status, "QZCRYPT");
        QVERIFY(handle);
        // The name plays no part, so other names and even null give the same handle, and
        // chainHandle shares it.
        QCOMPARE(h.plugin->keyHandle(&h.status, "another"), handle);
        QCOMPARE(h.plugin->keyHandle(&h.status, nullptr), handle);
        QCOMPARE(h.plugin->chainHandle(&h.status), handle);
        QVERIFY(h.plugin->useOnlyOwnKeys(&h.status));

        unsigned char buffer[16] = {};
        // The data sent along is ignored; the 16-byte buffer limits the copy of the 32-byte key.
        QCOMPARE(handle->callback(5, "ident", sizeof buffer, buffer), 16u);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(buffer), 16), pattern(16, 'a'));
    }

    void holdersAreIndependent()
    {
        Holder one;
        Holder two;
        QCOMPARE(one.plugin->referenceCount(), 1);
        QCOMPARE(two.plugin->referenceCount(), 1);
        FakeClientCallback client(pattern(12, 'x'), 12);
        QCOMPARE(one.plugin->keyCallback(&one.status, &client), 1);
        // The key and the handle belong to each object, so filling one holder leaves the other
        // empty.
        QCOMPARE(heldKey(*two.plugin), QByteArray());
        QVERIFY(one.plugin->keyHandle(&one.status, "") != two.plugin->keyHandle(&two.status, ""));
    }

    void releaseFreesAtZero()
    {
        Holder h;
        // The count goes from 1 to 2, then back to 1 with the first release; the second release
        // reaches 0 and deletes the plug-in.
        h.plugin->addRef();
        QCOMPARE(h.plugin->release(), 1);
        QCOMPARE(h.plugin->referenceCount(), 1);
        QCOMPARE(h.plugin->release(), 0);
        // Keeps the destructor of h from releasing the deleted plug-in again.
        h.plugin = nullptr;
    }

    void ownerIsKeptUncounted()
    {
        Holder owner;
        Holder h;
        h.plugin->setOwner(owner.plugin);
        QCOMPARE(h.plugin->getOwner(), owner.plugin);
        // Still 1, the factory's reference: setOwner must not add one. As h is declared last, it
        // is destroyed before its owner.
        QCOMPARE(owner.plugin->referenceCount(), 1);
    }

    void libraryExportsOnlyTheEntryPoint()
    {
        const QString library
            = qEnvironmentVariable("QUILLORA_BIN_DIR") + QStringLiteral("/fbclient/plugins/libVantrel.so");
        QProcess nm;
        // Lists the dynamic symbols that the library itself defines; those it merely imports are
        // left out.
        nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), library});
        QVERIFY(nm.waitForFinished());
        QCOMPARE(nm.exitCode(), 0);
        QStringList symbols;
        for (const QByteArray &line : nm.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            // A defined symbol has three fields: address, type and name. This skips the empty
            // piece after the last newline, as well as absolute symbols, type A.
            if (fields.size() == 3 && fields.at(1) != "A")
                symbols.append(QString::fromLatin1(fields.at(2)));
        }
        // The comparison is exact, so one more exported symbol of another type fails the test.
        QCOMPARE(symbols, QStringList{QStringLiteral("firebird_plugin")});
    }
};

QTEST_APPLESS_MAIN(TestKeyHolder)
#include "tst_keyholder.moc"
