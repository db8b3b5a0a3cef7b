/*
 * Runs the password protection and the password-derived sealing against real files and checks what
 * comes back. init gives each test a new profile without a key file, and the first non-empty
 * ProtectToBase64 call creates the key there. The tests then change the protected bytes, the key
 * file or XDG_CONFIG_HOME and expect an empty optional, not wrong text. A function ending in _data
 * supplies the rows for the test it is named after.
 */
#include "platform/secrets/KeyedSeal.h"
#include "platform/secrets/Secrets.h"
#include "tests/support/TestProfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <memory>
#include <vector>

#include <sys/stat.h>

class TestSecrets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void roundTrip_data();
    void roundTrip();
    void damagedValueFails_data();
    void damagedValueFails();
    void keyFileIsPrivate();
    void otherKeyFails();
    void wrongSizeKeyReplaced();
    void unreadableKeyKept_data();
    void unreadableKeyKept();
    void nonceIsRandom();
    void emptyStaysEmpty();
    void keyedSealOpensOnlyWithItsKeyAndContext_data();
    void keyedSealOpensOnlyWithItsKeyAndContext();

private:
    QString useFreshDir();

    // The last one is current. Earlier ones stay alive until the next init, because otherKeyFails
    // goes back to the first folder.
    std::vector<std::unique_ptr<TestProfile>> m_dirs;
};

void TestSecrets::init()
{
    m_dirs.clear();
    useFreshDir();
}

// Switches to a profile that has no key yet and keeps the earlier ones; otherKeyFails calls it in
// mid-test to get a second key.
QString TestSecrets::useFreshDir()
{
    m_dirs.push_back(std::make_unique<TestProfile>());
    return m_dirs.back()->path();
}

void TestSecrets::roundTrip_data()
{
    QTest::addColumn<QString>("plain");

    QTest::newRow("ascii") << QStringLiteral("secret123");
    // The last character lies outside the basic plane and takes two UTF-16 units, so size() is 13
    // here and the blob has 1 + 12 + 26 + 16 = 55 bytes.
    QTest::newRow("non-ascii") << QStringLiteral("Pässwört € \U0001F511");
    QTest::newRow("20 chars") << QStringLiteral("abcdefghijklmnopqrst");
}

void TestSecrets::roundTrip()
{
    QFETCH(QString, plain);

    const QString protectedText = secrets::ProtectToBase64(plain);
    const QByteArray blob = QByteArray::fromBase64(protectedText.toLatin1());
    // Version byte, nonce, cipher text, tag. GCM adds no padding, so the cipher text has two bytes
    // for each UTF-16 unit: "secret123" gives 1 + 12 + 18 + 16 = 47.
    QCOMPARE(blob.size(), 1 + 12 + plain.size() * 2 + 16);
    QCOMPARE(blob.at(0), '\1');
    QCOMPARE(secrets::UnprotectFromBase64(protectedText), std::optional<QString>(plain));
}

void TestSecrets::damagedValueFails_data()
{
    QTest::addColumn<QString>("damage");

    QTest::newRow("flipped version") << "version";
    QTest::newRow("flipped nonce") << "nonce";
    QTest::newRow("flipped ciphertext") << "cipher";
    QTest::newRow("flipped tag") << "tag";
    QTest::newRow("truncated") << "truncate";
    QTest::newRow("shorter than header and tag") << "short";
    QTest::newRow("not base64") << "text";
}

void TestSecrets::damagedValueFails()
{
    QFETCH(QString, damage);

    // Eight characters make a blob of 45 bytes: version at 0, nonce at 1 to 12, cipher text at 13
    // to 28, tag at 29 to 44. The offsets changed below rely on this. The "short" row keeps 28
    // bytes, one less than version, nonce and tag need together.
    QByteArray blob = QByteArray::fromBase64(secrets::ProtectToBase64(QStringLiteral("password")).toLatin1());
    QString text;
    if (damage == u"text") {
        // Qt's default Base64 decoding skips characters outside the alphabet, which would give
        // back the undamaged blob. This row passes only if such text is rejected.
        text = QString::fromLatin1(blob.toBase64()).insert(8, u'*');
    } else {
        if (damage == u"version")
            blob[0] = 2;
        else if (damage == u"nonce")
            blob[5] = char(blob[5] ^ 1);
        else if (damage == u"cipher")
            blob[14] = char(blob[14] ^ 0x80);
        else if (damage == u"tag")
            blob[blob.size() - 1] = char(blob[blob.size() - 1] ^ 1);
        else if (damage == u"truncate")
            blob.chop(1);
        else
            blob = blob.left(28);
        // Encoded again after the change, so the text is valid Base64 and the failure has to come
        // from the blob itself.
        text = QString::fromLatin1(blob.toBase64());
    }
    QCOMPARE(secrets::UnprotectFromBase64(text), std::nullopt);
}

void TestSecrets::keyFileIsPrivate()
{
    const QString folder = m_dirs.back()->filePath(QStringLiteral("Quillora"));
    QCOMPARE(secrets::KeyFilePath(), folder + QStringLiteral("/secrets.key"));

    // With the mask cleared, the modes checked below must come from the code that creates the
    // folder and the file, not from the user's umask.
    const mode_t oldMask = ::umask(0);
    QVERIFY(!secrets::ProtectToBase64(QStringLiteral("x")).isEmpty());
    ::umask(oldMask);

    struct stat st
    {};
    QCOMPARE(::stat(QFile::encodeName(secrets::KeyFilePath()).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
    QCOMPARE(st.st_size, off_t(32));
    QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0700));
    // No other visible file, such as a temporary copy of the key, may be left beside it.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("secrets.key")});
}

void TestSecrets::otherKeyFails()
{
    const QByteArray firstHome = qgetenv("XDG_CONFIG_HOME");
    const QString protectedText = secrets::ProtectToBase64(QStringLiteral("password"));

    useFreshDir();
    QCOMPARE(secrets::UnprotectFromBase64(protectedText), std::nullopt);
    // Must come before the next ProtectToBase64, which creates a key. It shows that unprotecting
    // alone never writes one.
    QVERIFY(!QFile::exists(secrets::KeyFilePath()));
    QVERIFY(!secrets::ProtectToBase64(QStringLiteral("other")).isEmpty());
    QCOMPARE(secrets::UnprotectFromBase64(protectedText), std::nullopt);

    // Back in the first folder the same text opens again, so the failures above were due to the
    // key and not to the text. It also shows that the key is looked up by the current folder and
    // not kept from an earlier call.
    qputenv("XDG_CONFIG_HOME", firstHome);
    QCOMPARE(secrets::UnprotectFromBase64(protectedText), std::optional<QString>(QStringLiteral("password")));
}

void TestSecrets::wrongSizeKeyReplaced()
{
    const QString protectedText = secrets::ProtectToBase64(QStringLiteral("password"));
    QFile key(secrets::KeyFilePath());
    // One byte more makes the key file 33 bytes long, which is no valid key size.
    QVERIFY(key.open(QIODevice::Append));
    key.write("x");
    key.close();

    QCOMPARE(secrets::UnprotectFromBase64(protectedText), std::nullopt);
    const QString again = secrets::ProtectToBase64(QStringLiteral("password"));
    QCOMPARE(QFileInfo(secrets::KeyFilePath()).size(), 32);
    QCOMPARE(secrets::UnprotectFromBase64(again), std::optional<QString>(QStringLiteral("password")));
    // The new key is not the old one cut back to 32 bytes, so text protected before the
    // replacement stays lost.
    QCOMPARE(secrets::UnprotectFromBase64(protectedText), std::nullopt);
}

void TestSecrets::unreadableKeyKept_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a folder in its place") << "folder";
    QTest::newRow("a link to a folder") << "link";
    QTest::newRow("a link to itself") << "loop";
}

// Reading fails even for root here: nothing is replaced and no password is
// protected with a key that would be lost.
void TestSecrets::unreadableKeyKept()
{
    QFETCH(QString, kind);
    const QString protectedText = secrets::ProtectToBase64(QStringLiteral("password"));
    const QString path = secrets::KeyFilePath();
    // The real key is set aside, not deleted, so that the end of the test can put it back and open
    // the first text.
    QVERIFY(QFile::rename(path, path + QStringLiteral(".saved")));
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(path));
    else if (kind == QLatin1String("link"))
        QVERIFY(QFile::link(QFileInfo(path).absolutePath(), path));
    else
        QVERIFY(QFile::link(path, path));

    // Each ignoreMessage covers one warning and has to precede the call that logs it. An expected
    // warning that does not come fails the test, so protecting and unprotecting must both report
    // the unreadable key.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Cannot read the key file ")));
    QCOMPARE(secrets::ProtectToBase64(QStringLiteral("other")), QString());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Cannot read the key file ")));
    QCOMPARE(secrets::UnprotectFromBase64(protectedText), std::nullopt);
    const QFileInfo info(path);
    // isDir follows links, so it is true for the folder and for the link to one, but not for the
    // loop, which leads nowhere. Together with isSymLink it proves that the obstacle is still in
    // place.
    QCOMPARE(info.isDir(), kind != QLatin1String("loop"));
    QCOMPARE(info.isSymLink(), kind != QLatin1String("folder"));

    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().rmdir(path));
    else
        QVERIFY(QFile::remove(path));
    QVERIFY(QFile::rename(path + QStringLiteral(".saved"), path));
    QCOMPARE(secrets::UnprotectFromBase64(protectedText), std::optional<QString>(QStringLiteral("password")));
}

void TestSecrets::nonceIsRandom()
{
    const QString first = secrets::ProtectToBase64(QStringLiteral("same"));
    const QString second = secrets::ProtectToBase64(QStringLiteral("same"));
    // GCM must not use a nonce twice with one key. Equal output for equal text would reveal a
    // repeated nonce.
    QVERIFY(first != second);
    QCOMPARE(secrets::UnprotectFromBase64(second), std::optional<QString>(QStringLiteral("same")));
}

void TestSecrets::emptyStaysEmpty()
{
    QCOMPARE(secrets::ProtectToBase64(QString()), QString());
    QCOMPARE(secrets::UnprotectFromBase64(QString()), std::optional<QString>(QString()));
    // Neither direction needs a key for empty text, so none is created.
    QVERIFY(!QFile::exists(secrets::KeyFilePath()));
}

QTEST_GUILESS_MAIN(TestSecrets)
#include "tst_secrets.moc"

void TestSecrets::keyedSealOpensOnlyWithItsKeyAndContext_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("context");
    // Offset of the byte to change in the sealed data, or -1 to leave it as it is. Each failing
    // row differs from the first in one value only.
    QTest::addColumn<int>("flippedByte");
    QTest::addColumn<bool>("opens");
    QTest::newRow("its key and context") << "diary password" << QByteArray("diary A") << -1 << true;
    // The last letter differs from the right password in a single bit: 'd' is 0x64, 'e' is 0x65.
    QTest::newRow("another password") << "diary passwore" << QByteArray("diary A") << -1 << false;
    QTest::newRow("another diary") << "diary password" << QByteArray("diary B") << -1 << false;
    QTest::newRow("salt changed") << "diary password" << QByteArray("diary A") << 5 << false;
    QTest::newRow("nonce changed") << "diary password" << QByteArray("diary A") << 25 << false;
    QTest::newRow("cipher text changed") << "diary password" << QByteArray("diary A") << 40 << false;
}

void TestSecrets::keyedSealOpensOnlyWithItsKeyAndContext()
{
    QFETCH(QString, password);
    QFETCH(QByteArray, context);
    QFETCH(int, flippedByte);
    QFETCH(bool, opens);
    // Both uses pass the same second argument, so only the password can make the keys differ.
    const auto keyOf
        = [](const QString &text) { return secrets::DeriveKeyFromPassword(text.toUtf8(), QByteArrayLiteral("tests")); };
    const QByteArray plain = QByteArrayLiteral("The unsaved text of an entry, long enough to span blocks.");
    const QByteArray key = keyOf(QStringLiteral("diary password"));
    QCOMPARE(key.size(), secrets::SealKeyBytes);
    QByteArray sealed = secrets::SealWithKey(plain, key, QByteArrayLiteral("diary A"));
    QVERIFY(secrets::LooksSealed(sealed));
    QVERIFY(!sealed.contains("unsaved text"));
    // Each seal has its own salt and nonce.
    QVERIFY(secrets::SealWithKey(plain, key, QByteArrayLiteral("diary A")) != sealed);
    if (flippedByte >= 0)
        sealed[flippedByte] = char(sealed.at(flippedByte) ^ 0x01);
    // The key is derived again from the row's password, so the first row also proves that
    // derivation is repeatable.
    const std::optional<QByteArray> opened = secrets::OpenWithKey(sealed, keyOf(password), context);
    QCOMPARE(opened.has_value(), opens);
    if (opens)
        QCOMPARE(*opened, plain);
    // Uses the right key and context, so in the rows without a changed byte only the missing
    // length can make it fail.
    QVERIFY(!secrets::OpenWithKey(sealed.left(20), key, QByteArrayLiteral("diary A")));
}
