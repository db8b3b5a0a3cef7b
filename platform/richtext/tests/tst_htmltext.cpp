/*
 * Checks plain text and HTML conversion in both directions. The plain text tests compare
 * sampleDocument() and small rows of data with exact lines or bytes. The HTML tests save into a
 * temporary folder, look at the written markup and picture files, and read documents back to
 * compare texts, links, pictures, spans and styles. Many expected values are tied to the content
 * and order of the sample document, so the two have to change together.
 */
#include "SampleDocument.h"

#include "platform/richtext/Error.h"
#include "platform/richtext/Html.h"
#include "platform/richtext/PlainText.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace richtext;
using namespace richtext::testing;

// Qt Test runs the private slots one by one. A slot whose name ends in _data is not a test: it
// fills the rows for the slot of the same name without the ending, which then runs once per row.
class TestHtmlText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void plainTextOfSample();
    void textFiles_data();
    void textFiles();
    void wrapping_data();
    void wrapping();
    void readTextFiles_data();
    void readTextFiles();
    void htmlPicturesBesideTheFile();
    void htmlReadsBackWhatItWrote();
    void htmlNeverOverwritesPictures();
    void htmlWithDataPicture();
    void htmlPicturesNamedByLocation();
    void htmlUnwritablePictureFolder();
};

void TestHtmlText::plainTextOfSample()
{
    const QString text = PlainText::text(sampleDocument());
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    QCOMPARE(lines.value(0), QStringLiteral("Monday, 14 December"));
    QVERIFY(lines.contains(QStringLiteral("Tabs:\tone\ttwo")));
    QVERIFY(lines.contains(QStringLiteral("\u2022 first bullet")));
    QVERIFY(lines.contains(QStringLiteral("\u25e6 second level")));
    QVERIFY(lines.contains(QStringLiteral("1. numbered one")));
    QVERIFY(lines.contains(QStringLiteral("2. numbered two")));
    // The check boxes give no text of their own, so the blanks on both sides of the second one
    // meet.
    QVERIFY(lines.contains(QStringLiteral(" done and  open")));
    // The table flattens to one line per cell paragraph, nested tables included.
    const qsizetype day = lines.indexOf(QStringLiteral("Day"));
    QVERIFY(day > 0);
    // Cells come row by row and a covered cell adds no line: 3 lines for row 0, 2 for row 1, and
    // for row 2 one before the nested table, 4 from inside it and 1 for the last cell, 11 in all.
    QCOMPARE(lines.mid(day, 11),
             (QStringList{QStringLiteral("Day"), QStringLiteral("Mood"), QStringLiteral("Notes"), QStringLiteral("Tue"),
                          QStringLiteral("merged across"), QStringLiteral("before nested"), QStringLiteral("inner a"),
                          QStringLiteral("inner b"), QStringLiteral("inner c"), QStringLiteral("inner d"),
                          QStringLiteral("last")}));
    QCOMPARE(lines.last(), QStringLiteral("This paragraph starts a new page."));
    QVERIFY(!text.contains(QChar::ObjectReplacementCharacter));
}

void TestHtmlText::textFiles_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QByteArray>("bytes");

    // The literal is split before the e, because a hex escape takes in every hex digit that
    // follows and would swallow that letter.
    QTest::newRow("ANSI") << "Gr\u00fc\u00dfe \u20ac" << int(TextEncoding::Ansi)
                          << QByteArray("Gr\xfc\xdf"
                                        "e \x80");
    // One question mark per lost character: the emoji takes two UTF-16 units but still gives a
    // single mark.
    QTest::newRow("ANSI lacks the character") << "\u65e5\U0001F600." << int(TextEncoding::Ansi) << QByteArray("??.");
    // The length is given because the bytes contain a zero, at which the constructor would
    // otherwise stop: 2 for the byte order mark and 2 for each of the two characters.
    QTest::newRow("UTF-16 with BOM") << "a\u65e5" << int(TextEncoding::Utf16)
                                     << QByteArray("\xff\xfe"
                                                   "a\x00\xe5\x65",
                                                   6);
    QTest::newRow("paragraphs end in CR LF") << "a\u2029b" << int(TextEncoding::Ansi) << QByteArray("a\r\nb");
}

// The rows mark paragraph ends with U+2029, and splitting there gives one addText() call per
// paragraph. The last row also shows that no line end follows the last paragraph.
void TestHtmlText::textFiles()
{
    QFETCH(QString, text);
    QFETCH(int, encoding);
    QFETCH(QByteArray, bytes);
    RichDocument document;
    for (const QString &paragraph : text.split(QChar::ParagraphSeparator))
        document.addText(paragraph);
    QCOMPARE(PlainText::write(document, TextEncoding(encoding)), bytes);
}

void TestHtmlText::wrapping_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("short stays") << "a short line" << 80 << QStringList{QStringLiteral("a short line")};
    // "aaa bbb" is exactly 7 wide, so a line may fill the whole width; the blank at the break
    // belongs to neither line.
    QTest::newRow("at a blank") << "aaa bbb ccc" << 7 << QStringList{QStringLiteral("aaa bbb"), QStringLiteral("ccc")};
    QTest::newRow("long word kept whole")
        << "abcdefghij kl" << 4 << QStringList{QStringLiteral("abcdefghij"), QStringLiteral("kl")};
    QTest::newRow("no width") << "aaa bbb" << 0 << QStringList{QStringLiteral("aaa bbb")};
}

void TestHtmlText::wrapping()
{
    QFETCH(QString, line);
    QFETCH(int, width);
    QFETCH(QStringList, lines);
    QCOMPARE(PlainText::wrap(line, width), lines);
}

void TestHtmlText::readTextFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("paragraphs");

    QTest::newRow("ANSI") << QByteArray("K\xf6ln\r\n\x80 5")
                          << QStringList{QStringLiteral("K\u00f6ln"), QStringLiteral("\u20ac 5")};
    // The line end after the last word closes that paragraph and does not open an empty one.
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xef\xbb\xbfK\xc3\xb6ln\n")
                                    << QStringList{QStringLiteral("K\u00f6ln")};
    QTest::newRow("UTF-16 LE") << QByteArray("\xff\xfe"
                                             "a\x00\r\x00\n\x00"
                                             "b\x00",
                                             10)
                               << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    QTest::newRow("UTF-16 BE") << QByteArray("\xfe\xff\x00"
                                             "a",
                                             4)
                               << QStringList{QStringLiteral("a")};
    QTest::newRow("empty lines kept") << QByteArray("a\n\nb")
                                      << QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")};
    QTest::newRow("tab at the start") << QByteArray("\tx") << QStringList{QStringLiteral("\tx")};
}

// Goes back through PlainText::text(), so a row passes only when reading and writing agree on the
// paragraphs.
void TestHtmlText::readTextFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, paragraphs);
    const RichDocument document = PlainText::read(bytes);
    QCOMPARE(PlainText::text(document).split(QStringLiteral("\r\n")), paragraphs);
}

void TestHtmlText::htmlPicturesBesideTheFile()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("2020-05-01.htm"));
    HtmlWriteOptions options;
    options.title = QStringLiteral("My entry");
    options.pictureFolder = dir.filePath(QStringLiteral("2020-05-01.images"));
    Html::save(sampleDocument(), file, options);
    QFile html(file);
    QVERIFY(html.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(html.readAll());
    QVERIFY(text.contains(QStringLiteral("<title>My entry</title>")));
    // The path is relative to the page although the option holds a full one, and the size is the
    // 80 x 40 of the item, not the 40 x 20 of the picture.
    QVERIFY(text.contains(QStringLiteral("src=\"2020-05-01.images/img1.png\" width=\"80\" height=\"40\"")));
    QVERIFY(text.contains(QStringLiteral("href=\"ZedovAR-123\"")));
    const QStringList pictures = QDir(options.pictureFolder).entryList(QDir::Files, QDir::Name);
    // Six pictures in the document and the background, each in its own format.
    QCOMPARE(pictures,
             (QStringList{QStringLiteral("img1.png"), QStringLiteral("img2.gif"), QStringLiteral("img3.bmp"),
                          QStringLiteral("img4.png"), QStringLiteral("img5.jpg"), QStringLiteral("img6.png")}));
}

// Saves the sample, reads the file back and compares the joined text, one link, the pictures, the
// table spans and one text style. Items are not compared one to one, so the same text may come
// back split at other places.
void TestHtmlText::htmlReadsBackWhatItWrote()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("entry.htm"));
    HtmlWriteOptions options;
    options.pictureFolder = dir.filePath(QStringLiteral("Images"));
    const RichDocument sample = sampleDocument();
    Html::save(sample, file, options);
    const RichDocument back = Html::readFile(file);

    // HTML collapses blanks, so they are left out of the comparison.
    static const QRegularExpression blanks(QStringLiteral("[\\s\\x{2028}]"));
    const QString expected = texts(sample).join(QString()).remove(blanks);
    const QString actual = texts(back).join(QString()).remove(blanks);
    // Finds the first position where the texts part. It is used only for the failure message,
    // which shows 30 characters from there.
    qsizetype at = 0;
    while (at < qMin(actual.size(), expected.size()) && actual.at(at) == expected.at(at))
        ++at;
    QVERIFY2(
        actual == expected,
        qPrintable(QStringLiteral("from \"%1\" on the text is \"%2\"").arg(expected.mid(at, 30), actual.mid(at, 30))));

    // These pointers lead into the items of back, so back must stay alive and unchanged while they
    // are used.
    const Item *link = nullptr;
    QList<Picture> pictures;
    const Item *table = nullptr;
    back.visitItems([&](const Item &item) {
        if (item.kind == ItemKind::Text && item.text == QStringLiteral("an entry"))
            link = &item;
        if (item.isPicture())
            pictures.append(item.picture);
        // Keeps the first table met, the outer one; without this check the nested table, which has
        // no merged cells, could replace it.
        if (item.kind == ItemKind::Table && !table)
            table = &item;
    });
    QVERIFY(link);
    QCOMPARE(link->tag, QStringLiteral("ZedovAR-123"));
    QVERIFY(back.styles().textStyles.at(link->textStyle).hyperlink);
    // Six files are written but only five pictures are items, because the background belongs to
    // the layout.
    QCOMPARE(pictures.size(), 5);
    QList<Picture> written;
    sample.visitItems([&](const Item &item) {
        if (item.isPicture())
            written.append(item.picture);
    });
    for (int i = 0; i < 5; ++i)
        QCOMPARE(pictures.at(i).data(), written.at(i).data());
    QCOMPARE(pictures.at(4).format(), QByteArray("jpeg"));
    QVERIFY(table);
    QCOMPARE(table->table()->cell(1, 0)->rowSpan, 2);
    QCOMPARE(table->table()->cell(1, 1)->colSpan, 2);
    const Item *bold = nullptr;
    back.visitItems([&](const Item &item) {
        if (item.kind == ItemKind::Text && item.text == QStringLiteral("bold red"))
            bold = &item;
    });
    QVERIFY(bold);
    const TextStyle &style = back.styles().textStyles.at(bold->textStyle);
    QVERIFY(style.bold);
    QCOMPARE(style.fontName, QStringLiteral("Times New Roman"));
    QCOMPARE(style.size, 14.0);
    QCOMPARE(style.color, QColor(255, 0, 0));
}

// Two pages share one picture folder. The second save must leave img1.png of the first page alone
// and take the next number, even though both pictures are the same.
void TestHtmlText::htmlNeverOverwritesPictures()
{
    QTemporaryDir dir;
    RichDocument document;
    document.addItem(Item::makePicture(samplePicture("png", {4, 4}, Qt::red)));
    HtmlWriteOptions options;
    options.pictureFolder = dir.filePath(QStringLiteral("Images"));
    Html::save(document, dir.filePath(QStringLiteral("a.htm")), options);
    Html::save(document, dir.filePath(QStringLiteral("b.htm")), options);
    QCOMPARE(QDir(options.pictureFolder).entryList(QDir::Files, QDir::Name),
             (QStringList{QStringLiteral("img1.png"), QStringLiteral("img2.png")}));
}

void TestHtmlText::htmlWithDataPicture()
{
    const Picture png = samplePicture("png", {3, 2}, Qt::blue);
    const QString html = QStringLiteral("<p>x<img src=\"data:image/png;base64,%1\" width=\"6\" height=\"4\"></p>")
                             .arg(QString::fromLatin1(png.data().toBase64()));
    const RichDocument document = Html::read(html);
    QCOMPARE(document.itemCount(), 2);
    QCOMPARE(document.items().at(1).picture.data(), png.data());
    // Taken from the width attribute; the picture itself is 3 wide.
    QCOMPARE(document.items().at(1).width, 6);
}

// Pictures named by a location are the import's to give; data pictures and
// the files of the base folder are read as before, without asking it.
void TestHtmlText::htmlPicturesNamedByLocation()
{
    QTemporaryDir dir;
    const Picture local = samplePicture("png", {5, 5}, Qt::red);
    QFile file(dir.filePath(QStringLiteral("local.png")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(local.data());
    file.close();
    const Picture imported = samplePicture("png", {7, 3}, Qt::green);
    const Picture data = samplePicture("png", {2, 2}, Qt::blue);
    // Four sources, one of each sort: a web address, a file in the base folder, inline data and a
    // file address.
    const QString html = QStringLiteral("<p><img src=\"https://example.org/a.png\"><img src=\"local.png\">"
                                        "<img src=\"data:image/png;base64,%1\"><img src=\"file:///nowhere/b.png\"></p>")
                             .arg(QString::fromLatin1(data.data().toBase64()));
    QStringList asked;
    const RichDocument document = Html::read(html, dir.path(), [&](const QString &location) {
        asked.append(location);
        return location.startsWith(QLatin1String("https:")) ? imported : Picture();
    });
    QList<QByteArray> pictures;
    for (const Item &item : document.items())
        if (item.isPicture())
            pictures.append(item.picture.data());
    // What the import has no picture for shows as a placeholder.
    QCOMPARE(pictures.size(), 4);
    QCOMPARE(pictures.mid(0, 3), (QList<QByteArray>{imported.data(), local.data(), data.data()}));
    // A source without a picture still keeps its place, so the fourth entry exists but equals none
    // of the other three.
    QVERIFY(!pictures.mid(0, 3).contains(pictures.at(3)));
    // A location that gives nothing may be asked for again at the next layout.
    asked.removeDuplicates();
    QCOMPARE(asked, (QStringList{"https://example.org/a.png", "file:///nowhere/b.png"}));
}

// A plain file already has the name of the folder, so the folder cannot be created and save() has
// to throw, whatever rights the test runs with.
void TestHtmlText::htmlUnwritablePictureFolder()
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("Images")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    RichDocument document;
    document.addItem(Item::makePicture(samplePicture("png", {4, 4}, Qt::red)));
    HtmlWriteOptions options;
    options.pictureFolder = dir.filePath(QStringLiteral("Images"));
    QVERIFY_THROWS_EXCEPTION(FormatError, Html::save(document, dir.filePath(QStringLiteral("a.htm")), options));
}

// QTEST_MAIN supplies main(). The .moc include after it brings in the meta-object code that a
// Q_OBJECT class declared in a .cpp file needs; without it the test would not link.
QTEST_MAIN(TestHtmlText)
#include "tst_htmltext.moc"
