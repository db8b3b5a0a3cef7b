/*
 * Tests the page transform on its own, with keys derived from short secrets. samplePage supplies
 * the plain text, keyed sets the key, and run transforms into a separate buffer and returns it.
 * The tests check the round trip, that a different key gives different results, that one changed
 * byte reaches every block, and that unsuitable lengths are refused.
 */
#include "keyholder/dbcrypt/PageCipher.h"

#include <QByteArray>
#include <QTest>

namespace {

// This makes 1023 whole blocks of 16 bytes.
constexpr int PageBytes = 16368; // a 16 K page less its clear header

QByteArray samplePage()
{
    QByteArray page(PageBytes, '\0');
    for (int i = 0; i < PageBytes; ++i)
        page[i] = char(i * 7 + 3);
    return page;
}

QByteArray run(const qzcrypt::PageCipher &cipher, const QByteArray &input, bool encrypting)
{
    QByteArray output(input.size(), '\0');
    std::string error;
    const bool ok = encrypting ? cipher.encrypt(input.constData(), output.data(), size_t(input.size()), error)
                               : cipher.decrypt(input.constData(), output.data(), size_t(input.size()), error);
    // An empty array stands for failure, so the size check in the round-trip test also catches a
    // failed encryption.
    return ok ? output : QByteArray();
}

// QVERIFY returns from the enclosing function without a value, so this helper has to be void.
void keyed(qzcrypt::PageCipher &cipher, const QByteArray &secret)
{
    std::string error;
    QVERIFY(cipher.setKey(reinterpret_cast<const unsigned char *>(secret.constData()), size_t(secret.size()), error));
}

int differingBlocks(const QByteArray &a, const QByteArray &b)
{
    int count = 0;
    for (int at = 0; at < a.size(); at += 16)
        count += a.mid(at, 16) != b.mid(at, 16) ? 1 : 0;
    return count;
}

} // namespace

class TestPageCipher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTripAndKeySeparation()
    {
        qzcrypt::PageCipher cipher;
        // The literal keeps its embedded zero bytes, so the secret is 12 bytes long: two per
        // character.
        keyed(cipher, QByteArrayLiteral("s\0e\0c\0r\0e\0t\0"));
        const QByteArray page = samplePage();
        const QByteArray sealed = run(cipher, page, true);
        QCOMPARE(sealed.size(), PageBytes);
        QVERIFY(!sealed.contains(page.mid(100, 16)));
        QCOMPARE(run(cipher, sealed, false), page);

        qzcrypt::PageCipher other;
        keyed(other, QByteArrayLiteral("s\0e\0c\0r\0e\0u\0"));
        QVERIFY(run(other, page, true) != sealed);
        // Decrypting with the wrong key is not reported as an error, as the transform has no check
        // value; it just yields other bytes.
        QVERIFY(run(other, sealed, false) != page);
    }

    // With no page number to vary the transform, a one-byte change at either
    // end of a page must still change every block of its encrypted form.
    void oneChangedByteChangesTheWholePage_data()
    {
        QTest::addColumn<int>("position");
        QTest::newRow("first byte") << 0;
        // Byte 8184 lies in block 511, the middle one of blocks 0 to 1022.
        QTest::newRow("middle") << PageBytes / 2;
        // The forward pass alone would change only the last block here; the reverse pass must
        // reach the other 1022.
        QTest::newRow("last byte") << PageBytes - 1;
    }

    void oneChangedByteChangesTheWholePage()
    {
        QFETCH(int, position);
        qzcrypt::PageCipher cipher;
        keyed(cipher, QByteArrayLiteral("k\0e\0y\0"));
        QByteArray page = samplePage();
        const QByteArray before = run(cipher, page, true);
        page[position] = char(page.at(position) ^ 1);
        QCOMPARE(differingBlocks(before, run(cipher, page, true)), PageBytes / 16);
    }

    void refusesPartialBlocks_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("empty") << 0;
        // 53 bytes: three blocks and five bytes over.
        QTest::newRow("not a whole block") << 16 * 3 + 5;
    }

    void refusesPartialBlocks()
    {
        QFETCH(int, length);
        qzcrypt::PageCipher cipher;
        keyed(cipher, QByteArrayLiteral("k\0"));
        QByteArray data(length, 'x');
        std::string error;
        QVERIFY(!cipher.encrypt(data.constData(), data.data(), size_t(length), error));
        // Matches the wording of the length error, which tells it from a failure inside OpenSSL.
        QVERIFY(error.find("AES blocks") != std::string::npos);
    }
};

QTEST_APPLESS_MAIN(TestPageCipher)
#include "tst_pagecipher.moc"
