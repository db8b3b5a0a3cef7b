/*
 * Checks how entry links inside one document are rewritten after a copy, in memory and without a
 * database. A table of cases is placed at the top level, in a cell and in a nested table, and
 * after the pass each item is compared with its case by position, so the order of the items must
 * stay the same. Further tests cover the return value, which tells whether the document has to be
 * saved, and the caption for an entry whose links could not be updated.
 */
#include "exchange/EntryLinks.h"

#include "platform/richtext/RichDocument.h"
#include "records/TreeLoading.h"

#include <QImage>
#include <QTest>

using richtext::Item;
using richtext::ItemKind;
using richtext::RichDocument;
using richtext::StyleSheet;
using richtext::TextStyle;

namespace {

// Index of the link style "Jump 1" in the standard style sheet.
constexpr int Jump1 = 4;

// Kept means a valid target, even if its number changes. Removed means that the text stays but
// loses its tag and its link look. Untouched means that the item is not treated as an entry link
// at all.
enum class Outcome { Kept, Removed, Untouched };

struct LinkCase
{
    const char *name;
    const char *text;
    const char *tag;
    bool custom; // in the bold red link style instead of "Jump 1"
    // An empty string means that the tag is to be cleared.
    const char *expectedTag;
    Outcome outcome;
};

// Every case sits at the top level, in a cell and in a table nested in a
// cell of one document.
const LinkCase Cases[] = {
    {"mapped", "to 57", "ZedovAR-57", false, "ZedovAR-1203", Outcome::Kept},
    {"mapped in its own style", "to 57 again", "ZedovAR-57", true, "ZedovAR-1203", Outcome::Kept},
    {"root", "to the root", "ZedovAR-0", false, "ZedovAR-0", Outcome::Kept},
    {"deleted items", "to the bin", "ZedovAR--1", true, "ZedovAR--1", Outcome::Kept},
    {"letters", "to abc", "ZedovAR-abc", false, "", Outcome::Removed},
    {"double zero", "to 00", "ZedovAR-00", true, "", Outcome::Removed},
    {"not copied", "to 58", "ZedovAR-58", true, "", Outcome::Removed},
    {"trailing blank", "to 57 blank", "ZedovAR-57 ", false, "", Outcome::Removed},
    {"prefix alone", "to nothing", "ZedovAR-", false, "", Outcome::Removed},
    {"other case", "lower", "zedovar-57", false, "zedovar-57", Outcome::Untouched},
    {"upper case", "upper", "ZEDOVAR-57", false, "ZEDOVAR-57", Outcome::Untouched},
    {"web link", "web", "https://example.org/ZedovAR-57", false, "https://example.org/ZedovAR-57", Outcome::Untouched},
    {"empty text", "", "ZedovAR-57", false, "ZedovAR-57", Outcome::Untouched},
};

// Bold, the size and the background have to survive when a link is removed, while colour,
// underline and the link flag go. Setting all of them shows that only the right ones are dropped.
TextStyle BoldRedLink()
{
    TextStyle style;
    style.name = QStringLiteral("Red link");
    style.standard = false;
    style.bold = true;
    style.size = 12;
    style.underline = true;
    style.color = QColor(200, 0, 0);
    style.backColor = QColor(255, 255, 0);
    style.hyperlink = true;
    return style;
}

richtext::Picture SmallPicture()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    return richtext::Picture::fromImage(image);
}

QList<Item> CaseItems(int customStyle)
{
    QList<Item> items;
    // Item i of the list belongs to Cases[i]; the checks depend on that. The two pictures follow
    // after the last case.
    for (const LinkCase &c : Cases)
        items.append(
            Item::makeText(QString::fromUtf8(c.text), c.custom ? customStyle : Jump1, QString::fromUtf8(c.tag)));
    // The tag could be mapped to 1203, yet pictures are not part of the pass and must keep what
    // they have.
    items.append(Item::makeHotPicture(SmallPicture(), QStringLiteral("ZedovAR-57")));
    Item picture = Item::makePicture(SmallPicture());
    // The counterpart with an invalid tag: on a text item it would be removed, on a picture it
    // stays.
    picture.tag = QStringLiteral("ZedovAR-abc");
    items.append(picture);
    return items;
}

// The document's top level, then cell (0, 0) of its table with a merged first
// row, then the table nested in cell (1, 1).
RichDocument LinkDocument(int &customStyle)
{
    RichDocument document(StyleSheet::standard());
    // append() returns the index of the new style, which the items need, so this comes before any
    // call of CaseItems().
    customStyle = document.styles().textStyles.append(BoldRedLink());
    richtext::Table nested(1, 2);
    nested.cell(0, 1)->items = CaseItems(customStyle);
    richtext::Table outer(2, 2);
    // The first row becomes a single cell, so the pass also meets a grid position that has no cell
    // of its own.
    outer.mergeCells(0, 0, 1, 2);
    outer.cell(0, 0)->items = CaseItems(customStyle);
    // The text in front puts the nested table at index 1, where CaseLevels() looks for it.
    outer.cell(1, 1)->items = {Item::makeText(QStringLiteral("before")), Item::makeTable(nested)};
    // Replaces all items of the document, so the table can only be added afterwards. It is then
    // the last item.
    document.items() = CaseItems(customStyle);
    document.addItem(Item::makeTable(outer));
    return document;
}

// Follows the layout of LinkDocument() exactly. The top level is cut to the 13 cases and 2
// pictures, which leaves out the table, so all three lists have the same length.
QList<QList<Item>> CaseLevels(const RichDocument &document)
{
    const richtext::Table *outer = document.items().last().table();
    const richtext::Table *nested = outer->cell(1, 1)->items.at(1).table();
    return {document.items().mid(0, std::size(Cases) + 2), outer->cell(0, 0)->items, nested->cell(0, 1)->items};
}

IdMap Map()
{
    IdMap map;
    // A second pair, so that a wrong lookup could give 300 in place of 1203. Neither 58 nor 99 is
    // in the map, which makes links to them removable.
    map.Add(QStringLiteral("12"), 300);
    map.Add(QStringLiteral("57"), 1203);
    return map;
}

} // namespace

class tst_entrylinks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void linksAtEveryLevel()
    {
        int custom = -1;
        RichDocument document = LinkDocument(custom);
        // Taken before the pass to show later which styles were added and that the old ones did
        // not move.
        const StyleSheet before = document.styles();

        QVERIFY(RemapDocumentLinks(document, Map()));

        const richtext::TextStyles &styles = document.styles().textStyles;
        // Only the bold red link needed a plain copy of its own; "Jump 1"
        // without colour, underline and link is "Normal text".
        QCOMPARE(styles.count(), before.textStyles.count() + 1);
        const int plainCustom = styles.count() - 1;
        TextStyle expectedPlain = BoldRedLink();
        // A default QColor is invalid, which means that no colour of its own is set.
        expectedPlain.color = QColor();
        expectedPlain.underline = false;
        expectedPlain.hyperlink = false;
        QVERIFY(styles.at(plainCustom).isEqual(expectedPlain));
        QVERIFY(!styles.at(plainCustom).standard);
        // Items refer to styles by index, so existing styles must keep both place and content; new
        // ones may only be added at the end.
        for (int i = 0; i < before.textStyles.count(); ++i)
            QCOMPARE(styles.at(i), before.textStyles.at(i));

        const QStringList levelNames = {"top level", "cell", "nested cell"};
        const QList<QList<Item>> levels = CaseLevels(document);
        for (int level = 0; level < levels.size(); ++level) {
            const QList<Item> &items = levels.at(level);
            for (int i = 0; i < int(std::size(Cases)); ++i) {
                const LinkCase &c = Cases[i];
                const Item &item = items.at(i);
                const QByteArray where = QByteArray(c.name) + " at " + levelNames.at(level).toUtf8();
                QVERIFY2(item.tag == QString::fromUtf8(c.expectedTag),
                         QByteArray(where + ": tag " + item.tag.toUtf8()));
                QVERIFY2(item.text == QString::fromUtf8(c.text), where);
                const int originalStyle = c.custom ? custom : Jump1;
                // Style 0 is "Normal text". So "letters" changes from Jump 1 to 0, "not copied"
                // from the red style to its plain copy, and whatever was not removed keeps its
                // style.
                const int expectedStyle = c.outcome != Outcome::Removed ? originalStyle : c.custom ? plainCustom : 0;
                QVERIFY2(item.textStyle == expectedStyle,
                         QByteArray(where + ": style " + QByteArray::number(item.textStyle)));
            }
            QCOMPARE(items.at(std::size(Cases)).kind, ItemKind::HotPicture);
            QCOMPARE(items.at(std::size(Cases)).tag, QStringLiteral("ZedovAR-57"));
            QCOMPARE(items.at(std::size(Cases) + 1).tag, QStringLiteral("ZedovAR-abc"));
        }
    }

    // "written" is the expected return value. It is true once an entry link with text was met,
    // even if the result equals the old state, as with the link to ZedovAR-0.
    void whetherTheDocumentIsToBeWritten_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("inTable");
        QTest::addColumn<bool>("written");
        QTest::newRow("a link that stays the same") << "root"
                                                    << "ZedovAR-0" << false << true;
        QTest::newRow("a link in a cell that stays the same") << "bin"
                                                              << "ZedovAR--1" << true << true;
        QTest::newRow("a removed link in a cell") << "gone"
                                                  << "ZedovAR-99" << true << true;
        QTest::newRow("other case only") << "lower"
                                         << "zedovaR-57" << true << false;
        // The tag could be mapped, but an item without text is not treated as a link, so there is
        // nothing to write.
        QTest::newRow("empty text only") << ""
                                         << "ZedovAR-57" << false << false;
        QTest::newRow("no link at all") << "plain"
                                        << "" << true << false;
    }
    void whetherTheDocumentIsToBeWritten()
    {
        QFETCH(QString, text);
        QFETCH(QString, tag);
        QFETCH(bool, inTable);
        QFETCH(bool, written);
        RichDocument document(StyleSheet::standard());
        // Present in every row, to show that a picture with a mappable tag does not make the
        // document count as changed.
        document.addItem(Item::makeHotPicture(SmallPicture(), QStringLiteral("ZedovAR-57")));
        const Item link = Item::makeText(text, Jump1, tag);
        if (inTable) {
            richtext::Table table(1, 1);
            // A link inside a table must carry its result up to the return value for the whole
            // document.
            table.cell(0, 0)->items = {link};
            document.addItem(Item::makeTable(table));
        } else {
            document.addItem(link);
        }
        const RichDocument before = document;
        QCOMPARE(RemapDocumentLinks(document, Map()), written);
        // Compared only when nothing is to be written, because then the pass must not have touched
        // the document, styles included.
        if (!written)
            QCOMPARE(document, before);
    }

    // The caption the failure lists show names the entry by its title,
    // isolated when it holds bidirectional controls, with its date after it.
    void failureCaptions_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("dated");
        QTest::addColumn<QString>("shown");
        // U+2068 opens a directional isolate and U+2069 closes it, so the title cannot change the
        // direction of the text around it.
        const QChar fsi(0x2068);
        const QChar pdi(0x2069);
        QTest::newRow("bidi title") << QStringLiteral("Trip\u202Egnp.exe") << false
                                    << fsi + QStringLiteral("Tripgnp.exe") + pdi;
        // The override character U+202E is dropped from the title, and the date stands after the
        // closing mark, outside the isolate. The %1 is filled in by the test.
        QTest::newRow("bidi title, dated") << QStringLiteral("Trip\u202Egnp.exe") << true
                                           << fsi + QStringLiteral("Tripgnp.exe") + pdi + QStringLiteral(" (%1)");
        QTest::newRow("plain title, dated") << QStringLiteral("Trip.png") << true << QStringLiteral("Trip.png (%1)");
        // Without a title the date alone names the entry, with no brackets around it.
        QTest::newRow("untitled, dated") << QString() << true << QStringLiteral("%1");
        QTest::newRow("untitled") << QString() << false << QStringLiteral("ID 7");
    }
    void failureCaptions()
    {
        QFETCH(QString, title);
        QFETCH(bool, dated);
        QFETCH(QString, shown);
        // With a valid date and no time, Qt takes the start of the day. The undated rows use an
        // invalid QDateTime.
        const QDateTime date = dated ? QDateTime(QDate(2026, 3, 5), QTime()) : QDateTime();
        // The undated texts contain no %1, and arg() would only print a warning for them.
        if (dated)
            shown = shown.arg(EntryDateCaption(date));
        // The ID 7 is seen only in the row with neither title nor date, where it is all that is
        // left to name the entry.
        QCOMPARE(EntryLinkFailureCaption({7, title, date, QString()}), shown);
    }
};

// QImage works without a GUI application, so the small pictures do not call for one.
QTEST_GUILESS_MAIN(tst_entrylinks)
#include "tst_entrylinks.moc"
