/*
 * Checks the parts of diary encryption that work without a database. A password goes into
 * TCallbackInterface, which copies its UTF-16 bytes into a buffer of the caller when asked for the
 * key. IsCryptKeyError tells a missing or wrong key from other engine errors, and
 * CryptWorkFinished decides from a page counter and state bits whether a running change is
 * complete. WipeText clears a key held in a string. The tests share no state, so their order does
 * not matter.
 */
#include "database/CryptKey.h"
#include "database/DatabaseEncryption.h"
#include "platform/fb/Fb.h"

#include <QTest>

class TestCryptKey : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void callbackCopiesTheUtf16Bytes_data()
    {
        QTest::addColumn<QString>("password");
        // The buffer size told to the callback, in bytes, not in characters.
        QTest::addColumn<unsigned>("room");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("empty password") << QString() << 40u << QByteArray();
        // The exact fit: 20 characters of 2 bytes are 40 bytes, with no room for a terminator and
        // none expected.
        QTest::newRow("20 characters fill 40 bytes")
            << QStringLiteral("abcdefghijklmnopqrst") << 40u
            << QByteArray("a\0b\0c\0d\0e\0f\0g\0h\0i\0j\0k\0l\0m\0n\0o\0p\0q\0r\0s\0t\0", 40);
        // The key has 12 bytes but 5 are allowed, so the copy stops in the middle of the third
        // character, after its low byte.
        QTest::newRow("smaller buffer") << QStringLiteral("secret") << 5u << QByteArray("s\0e\0c", 5);
        // U+00E4 becomes E4 00 and U+20AC becomes AC 20, low byte first.
        QTest::newRow("non-Latin little-endian")
            << QStringLiteral("\u00e4\u20ac") << 40u << QByteArray("\xe4\x00\xac\x20", 4);
    }

    void callbackCopiesTheUtf16Bytes()
    {
        QFETCH(QString, password);
        QFETCH(unsigned, room);
        QFETCH(QByteArray, expected);

        TCallbackInterface callback;
        callback.setPassword(password, CryptKeyLength(password));
        // Four bytes more than the callback is told about, all filled with '#', so that a write
        // past the room shows up.
        QByteArray buffer(int(room) + 4, '#');
        QCOMPARE(callback.callback(0, nullptr, room, buffer.data()), unsigned(expected.size()));
        QCOMPARE(buffer.left(int(expected.size())), expected);
        // All behind the key must still be '#'. With room 5 the buffer has 9 bytes, 5 are key and
        // 4 stay untouched.
        QCOMPARE(buffer.mid(int(expected.size())), QByteArray(int(room) + 4 - int(expected.size()), '#'));
    }

    // One object per connection: a new password replaces the old one, whose
    // bytes are gone, and a length beyond the password's bytes is not read.
    void replacingAndWiping()
    {
        TCallbackInterface callback;
        callback.setPassword(QStringLiteral("first"), 10);
        // 100 is far beyond the 6 bytes of "2nd". The length is cut to 6, or the copy would read
        // memory behind the string.
        callback.setPassword(QStringLiteral("2nd"), 100);
        QCOMPARE(callback.keyLength(), 6u);
        char buffer[40] = {};
        QCOMPARE(callback.callback(0, nullptr, sizeof buffer, buffer), 6u);
        QCOMPARE(QByteArray(buffer, 6), QByteArray("2\0n\0d\0", 6));
        callback.wipe();
        QCOMPARE(callback.keyLength(), 0u);
        // After a wipe the callback answers 0, the same as for an empty password.
        QCOMPARE(callback.callback(0, nullptr, sizeof buffer, buffer), 0u);
    }

    void cryptKeyErrorsByCode_data()
    {
        QTest::addColumn<QList<qint64>>("codes");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("isCryptKey");

        QTest::newRow("wrong key") << QList<qint64>{fb::gds::bad_crypt_key}
                                   << QStringLiteral("Invalid crypt key QZCRYPT") << true;
        // This error carries the general code, so the code alone cannot decide; the next row has
        // that code too and must be turned down.
        QTest::newRow("no key") << QList<qint64>{fb::gds::random, fb::gds::random}
                                << QStringLiteral("Missing correct crypt key\n-Plugin QzCrypt:\n-Crypt key not set")
                                << true;
        QTest::newRow("other general error")
            << QList<qint64>{fb::gds::random} << QStringLiteral("Something else") << false;
        QTest::newRow("crypt plug-in missing") << QList<qint64>{fb::gds::crypt_plugin_failed}
                                               << QStringLiteral("Crypt plugin QZCRYPT failed to load") << false;
        // The reverse case: the words fit, but the code belongs to an input or output error, so
        // the text must not win.
        QTest::newRow("text alone") << QList<qint64>{fb::gds::io_error} << QStringLiteral("Invalid crypt key") << false;
    }

    void cryptKeyErrorsByCode()
    {
        QFETCH(QList<qint64>, codes);
        QFETCH(QString, message);
        QFETCH(bool, isCryptKey);
        QCOMPARE(IsCryptKeyError(fb::Error(message, codes)), isCryptKey);
    }

    // A page counter of 0 is also what the engine reports before it begins.
    void workFinishedOnlyInTheTargetState_data()
    {
        QTest::addColumn<qint64>("page");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("encrypting");
        QTest::addColumn<bool>("finished");

        QTest::newRow("encrypt not begun") << qint64(0) << 0 << true << false;
        QTest::newRow("encrypt running") << qint64(12) << CryptProgress::Running << true << false;
        // Work has begun on the first page. Neither the zero counter nor the missing Encrypted bit
        // may be taken as an end.
        QTest::newRow("encrypt running at page 0") << qint64(0) << CryptProgress::Running << true << false;
        QTest::newRow("encrypt done") << qint64(0) << CryptProgress::Encrypted << true << true;
        // Mirrors the first row: for decryption, the Encrypted state at page 0 is the starting
        // point, not the goal.
        QTest::newRow("decrypt not begun") << qint64(0) << CryptProgress::Encrypted << false << false;
        // Both bits are set while an encrypted diary is being decrypted.
        QTest::newRow("decrypt running") << qint64(3) << (CryptProgress::Encrypted | CryptProgress::Running) << false
                                         << false;
        QTest::newRow("decrypt done") << qint64(0) << 0 << false << true;
    }

    void workFinishedOnlyInTheTargetState()
    {
        QFETCH(qint64, page);
        QFETCH(int, state);
        QFETCH(bool, encrypting);
        QFETCH(bool, finished);
        CryptProgress progress;
        progress.page = page;
        progress.state = state;
        QCOMPARE(CryptWorkFinished(progress, encrypting), finished);
    }

    void wipeLeavesSharedCopies()
    {
        // repeated makes a string with its own memory. A bare QStringLiteral points to constant
        // data, which must not be overwritten.
        QString key = QStringLiteral("password").repeated(2);
        // QString shares its data between copies until one is changed. Overwriting the characters
        // in place would destroy this copy as well.
        const QString copy = key;
        WipeText(key);
        QVERIFY(key.isEmpty());
        QCOMPARE(copy, QStringLiteral("passwordpassword"));
    }
};

// No application object is made, as nothing here needs an event loop or a window.
QTEST_APPLESS_MAIN(TestCryptKey)
#include "tst_cryptkey.moc"
