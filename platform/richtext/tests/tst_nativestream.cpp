/*
 * Saves rich documents as NativeStream bytes, loads them back and compares, then feeds the loader
 * damaged input. The first tests go from document to bytes to document and check items, styles,
 * layout and the bytes themselves. The later ones cut a good stream short or read prepared broken
 * ones from the test data folder, and expect a FormatError instead of a document. The tests share
 * no state and can run in any order.
 */
#include "SampleDocument.h"

#include "platform/richtext/Error.h"
#include "platform/richtext/NativeStream.h"

#include <QCborValue>
#include <QFile>
#include <QTest>

using namespace richtext;
using namespace richtext::testing;

// Qt Test runs the private slots as tests; brokenStreams_data is paired with brokenStreams by its
// name and supplies its rows.
class TestNativeStream : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTripIsByteIdentical();
    void sameDocumentSameBytes();
    void picturesKeepTheirBytesOnce();
    void emptyDocument();
    void everyTruncationIsAnError();
    void brokenStreams_data();
    void brokenStreams();
};

void TestNativeStream::roundTripIsByteIdentical()
{
    const RichDocument sample = sampleDocument();
    const QByteArray bytes = NativeStream::save(sample);
    QVERIFY(NativeStream::looksLikeNative(bytes));
    const RichDocument loaded = NativeStream::load(bytes);
    const QString difference = firstDifference(loaded.items(), sample.items());
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(loaded.styles(), sample.styles());
    QCOMPARE(loaded.layout(), sample.layout());
    // A second save of the loaded copy must repeat the bytes, which would show a loss that the
    // three comparisons above overlook.
    QCOMPARE(NativeStream::save(loaded), bytes);
    // Written item by item, the stream is the one the document's whole tree
    // gives: readers of either kind take it as before.
    constexpr qsizetype Header = 10;
    const QCborValue tree = QCborValue::fromCbor(bytes.mid(Header));
    QVERIFY(tree.isMap());
    // Qt's encoder writes lengths up front and integers in their shortest form, so a stream that
    // did otherwise would come out different here.
    QCOMPARE(tree.toCbor(), bytes.mid(Header));
}

void TestNativeStream::sameDocumentSameBytes()
{
    const RichDocument sample = sampleDocument();
    const RichDocument copy = sample;
    QCOMPARE(NativeStream::save(copy), NativeStream::save(sample));
    RichDocument changed = sample;
    changed.items()[0].text += u'!';
    QVERIFY(NativeStream::save(changed) != NativeStream::save(sample));
}

void TestNativeStream::picturesKeepTheirBytesOnce()
{
    const Picture jpeg = samplePicture("jpeg", {200, 100}, Qt::darkRed);
    RichDocument document;
    document.addItem(Item::makePicture(jpeg));
    const qsizetype single = NativeStream::save(document).size();
    document.addItem(Item::makePicture(jpeg, 50, 25));
    document.layout().backgroundPicture = jpeg;
    const QByteArray bytes = NativeStream::save(document);
    // The same picture is now used three times, by two items and the background, yet fewer than
    // 100 bytes were added: room for the references, not for a second copy of the data.
    QVERIFY(bytes.size() - single < 100);
    QVERIFY(bytes.contains(jpeg.data()));
    const RichDocument loaded = NativeStream::load(bytes);
    QCOMPARE(loaded.items().at(1).picture.data(), jpeg.data());
    QCOMPARE(loaded.items().at(1).picture.format(), QByteArray("jpeg"));
    QCOMPARE(loaded.items().at(1).width, 50);
    QCOMPARE(loaded.layout().backgroundPicture.data(), jpeg.data());
}

void TestNativeStream::emptyDocument()
{
    const RichDocument empty;
    const RichDocument loaded = NativeStream::load(NativeStream::save(empty));
    QVERIFY(loaded.isEmpty());
    QCOMPARE(loaded.styles(), StyleSheet::standard());
}

// Only FormatError is caught, so a cut stream that loads, or that throws another type, fails the
// test.
void TestNativeStream::everyTruncationIsAnError()
{
    const QByteArray bytes = NativeStream::save(sampleDocument());
    // Lengths 0 to 63 are tried one by one, which covers the ten-byte header and the start of the
    // body; after that the steps are 7 bytes: 64, 71, 78. The full length is left out, since that
    // stream is good.
    for (qsizetype length = 0; length < bytes.size(); length += length < 64 ? 1 : 7) {
        try {
            (void)NativeStream::load(bytes.left(length));
            QFAIL(qPrintable(QStringLiteral("a stream cut at %1 of %2 bytes loaded").arg(length).arg(bytes.size())));
        } catch (const FormatError &) {}
    }
}

void TestNativeStream::brokenStreams_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");

    QTest::newRow("not a stream") << "wrong-magic.bin"
                                  << "This is not a document stream.";
    QTest::newRow("newer version") << "newer-version.bin"
                                   << "has version 2, which this program cannot read";
    QTest::newRow("header cut short") << "header-only.bin"
                                      << "ends after its header";
    QTest::newRow("not CBOR") << "not-cbor.bin"
                              << "The document stream is damaged";
    QTest::newRow("truncated") << "truncated.bin"
                               << "The document stream is damaged";
    QTest::newRow("not a map") << "not-a-map.bin"
                               << "the document is not a map";
    QTest::newRow("text style out of range") << "text-style-out-of-range.bin"
                                             << "the value \"s\" is out of range";
    QTest::newRow("text not a string") << "text-not-a-string.bin"
                                       << "the value \"t\" is not a text";
    QTest::newRow("picture missing") << "picture-missing.bin"
                                     << "the value \"pic\" is out of range";
    QTest::newRow("table hole") << "table-hole.bin"
                                << "a table has a hole";
    QTest::newRow("cells overlap") << "cells-overlap.bin"
                                   << "table cells overlap";
    QTest::newRow("table missing cells") << "table-missing-cells.bin"
                                         << "a table does not hold all its cells";
    QTest::newRow("no text styles") << "no-text-styles.bin"
                                    << "the style tables are empty";
    QTest::newRow("tables too deep") << "tables-too-deep.bin"
                                     << "the tables are nested too deeply";
}

// A data file that cannot be opened ends the whole test program, as that is a broken setup and not
// a failed row.
static QByteArray readData(const QString &name)
{
    QFile file(QStringLiteral(RICHTEXT_TEST_DATA "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing test data %s", qPrintable(name));
    return file.readAll();
}

void TestNativeStream::brokenStreams()
{
    QFETCH(QString, file);
    QFETCH(QString, message);
    try {
        (void)NativeStream::load(readData(QStringLiteral("native/") + file));
        QFAIL("the broken stream loaded");
    } catch (const FormatError &error) {
        // The column holds just a part of the message, so the text around it may change without
        // breaking the row.
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
    }
}

QTEST_MAIN(TestNativeStream)
#include "tst_nativestream.moc"
