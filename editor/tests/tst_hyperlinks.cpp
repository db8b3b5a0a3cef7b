// Links in the editors bound to the editing module: the targets they keep
// when documents travel through RTF and HTML, and the hint over a link.

#include "editor/Hyperlinks.h"
#include "editor/RichTextActions.h"
#include "platform/richtext/RichEditor.h"
#include "platform/spell/SpellChecker.h"
#include "tests/support/TestProfile.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>

using richtext::RichEditor;

// The link tests compare stored targets, which tagsOf collects from the document's items, so a
// link whose visible text survives but whose target changed still fails.
class TestHyperlinks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init before and cleanup after each data row as well as each plain test, so no
    // two rows share a TestProfile object.
    void init() { m_profile = std::make_unique<TestProfile>(); }
    void cleanup() { m_profile.reset(); }

    // Copied as RTF and pasted into another editor, every link keeps its
    // target as stored; blanks stay.
    void linkTargetsRoundTripThroughRtf()
    {
        // Declared before the editors, so it is destroyed after them and outlives the editors
        // bound to it.
        TRichTextActionsDM dm;
        RichEditor from;
        RichEditor to;
        dm.BindEditor(&from, TEditorWindowControls{});
        dm.BindEditor(&to, TEditorWindowControls{});
        const QStringList targets = {QStringLiteral("ZedovAR-123"), QStringLiteral("https://example.org/a b"),
                                     QStringLiteral("mailto:anna@example.com"), QStringLiteral("/home/anna/notes.txt")};
        richtext::RichDocument document;
        // The four links have the same visible text and differ only in their target, so the text
        // cannot hide a mix-up.
        for (const QString &target : targets)
            document.addText(QStringLiteral("link "), 4, 0, false, target);
        from.setRichDocument(document);
        from.selectAll();
        from.copy();
        const QByteArray rtf = QApplication::clipboard()->mimeData()->data(QStringLiteral("text/rtf"));
        // Checking the RTF itself keeps the test from passing merely because paste took some other
        // format from the clipboard.
        QVERIFY(rtf.contains("HYPERLINK \"ZedovAR-123\""));
        to.paste();
        // The lists must agree in length and order, so a link that is lost, merged with its
        // neighbour or doubled fails here.
        QCOMPARE(tagsOf(to), targets);
    }

    // A target broken over lines in what is pasted is kept without the
    // line breaks.
    void pastedTargetsLoseLineBreaks_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("data");
        // In \'0ample the "a" is the second hex digit of \'0a, not a letter of the address. The
        // bytes read exa, CR, LF, mple, which joined again give example.
        QTest::newRow("RTF, escaped") << "text/rtf"
                                      << QByteArray("{\\rtf1{\\field{\\*\\fldinst HYPERLINK "
                                                    "\"https://exa\\'0d\\'0ample.org/\"}{\\fldrslt link}}}");
        QTest::newRow("RTF, raw") << "text/rtf"
                                  << QByteArray("{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"https://exa\r\nmple.org/\"}"
                                                "{\\fldrslt link}}}");
        // The two character references decode to CR and LF inside the attribute value, after the
        // markup has been parsed.
        QTest::newRow("HTML") << "text/html"
                              << QByteArray("<html><body><a href=\"https://exa&#13;&#10;mple.org/\">link</a>"
                                            "</body></html>");
    }
    void pastedTargetsLoseLineBreaks()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, data);
        TRichTextActionsDM dm;
        RichEditor editor;
        dm.BindEditor(&editor, TEditorWindowControls{});
        // The clipboard takes ownership of the data, so it is not deleted here. It holds just the
        // row's format, which leaves paste no other to fall back on.
        auto *mime = new QMimeData;
        mime->setData(format, data);
        QApplication::clipboard()->setMimeData(mime);
        editor.paste();
        QCOMPARE(tagsOf(editor), QStringList{QStringLiteral("https://example.org/")});
    }

    // Over a link or a hot picture the hint is the module's text; over
    // other text the editor's own stays.
    void hintOverLinks()
    {
        TRichTextActionsDM dm;
        // The editor below is not bound to the module; GetHyperlinkHint gets both as arguments,
        // and the text set here is the one it has to return.
        dm.LinkHintText = QStringLiteral("Strg + Klick");
        RichEditor editor;
        richtext::RichDocument document;
        document.addText(QStringLiteral("plain "));
        document.addText(QStringLiteral("link"), 4, 0, false, QStringLiteral("https://example.org/"));
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        document.addItem(richtext::Item::makeHotPicture(richtext::Picture::fromImage(image), QStringLiteral("x")),
                         false);
        editor.setRichDocument(document);
        // The positions have an empty path, meaning the top level, then the item and an offset:
        // item 0 is the plain text, 1 the link and 2 the hot picture.
        QCOMPARE(GetHyperlinkHint(dm, &editor, {{}, 0, 1}, QStringLiteral("own")), QStringLiteral("own"));
        QCOMPARE(GetHyperlinkHint(dm, &editor, {{}, 1, 1}, QStringLiteral("own")), QStringLiteral("Strg + Klick"));
        QCOMPARE(GetHyperlinkHint(dm, &editor, {{}, 2, 0}, QStringLiteral("own")), QStringLiteral("Strg + Klick"));
    }

    // The replacement list corrects the word before the caret inside its own
    // text item, as one undo step; never in a symbol font, never with
    // replacing as one types off.
    void autocorrectOfTheLastWord_data()
    {
        QTest::addColumn<bool>("symbolFont");
        QTest::addColumn<bool>("asYouType");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        QTest::newRow("word") << false << true << "a teh"
                              << "a the";
        QTest::newRow("after a bracket") << false << true << "(teh"
                                         << "(the";
        // The whole word has to match: "tehs" begins with a listed word but is left alone.
        QTest::newRow("longer word") << false << true << "tehs"
                                     << "tehs";
        QTest::newRow("symbol font") << true << true << "a teh"
                                     << "a teh";
        QTest::newRow("not as one types") << false << false << "a teh"
                                          << "a teh";
    }
    void autocorrectOfTheLastWord()
    {
        QFETCH(bool, symbolFont);
        QFETCH(bool, asYouType);
        QFETCH(QString, typed);
        QFETCH(QString, after);
        spell::SpellChecker checker;
        checker.AutoCorrect.ReplaceTextAsYouType = asYouType;
        checker.AutoCorrect.Replacements = {{QStringLiteral("teh"), QStringLiteral("the")}};
        RichEditor editor;
        richtext::RichDocument document;
        // The symbol style is a copy of style 0 with another font name and charset; append returns
        // its number, which addText then takes.
        richtext::TextStyle symbol = document.styles().textStyles.at(0);
        symbol.fontName = QStringLiteral("Symbol");
        symbol.charset = richtext::SymbolCharset;
        const int symbolStyle = document.styles().textStyles.append(symbol);
        document.addText(typed, symbolFont ? symbolStyle : 0);
        editor.setRichDocument(document);
        editor.moveCursor(QTextCursor::End);
        // Rows whose two texts are equal expect no correction, so the return value must be false
        // for them and true for the others.
        QCOMPARE(AutoCorrectLastWord(&editor, &checker), after != typed);
        QCOMPARE(editor.toPlainText(), after);
        QCOMPARE(editor.textCursor().position(), int(after.size()));
        // Undo must bring back "a teh" from "a the". In the rows without a correction it must find
        // nothing to undo, not even the loading of the document.
        editor.undo();
        QCOMPARE(editor.toPlainText(), typed);
    }

    // Over a link the mouse shows it in the hover colour.
    void linkTakesTheHoverColour()
    {
        TRichTextActionsDM dm;
        RichEditor editor;
        dm.BindEditor(&editor, TEditorWindowControls{});
        richtext::RichDocument document;
        document.addText(QStringLiteral("plain "));
        document.addText(QStringLiteral("link"), 4, 0, false, QStringLiteral("https://example.org/"));
        editor.setRichDocument(document);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QTextCursor at(editor.document());
        // "plain " fills positions 0 to 5 and the link starts at 6, so 8 lies in the middle of the
        // link and 2, used further down, in the plain text.
        at.setPosition(8);
        QTest::mouseMove(editor.viewport(), editor.cursorRect(at).center());
        // The highlight may come only once events have been processed, so the check is repeated
        // until it holds or times out.
        QTRY_COMPARE(editor.extraSelections().size(), 1);
        QCOMPARE(editor.extraSelections().first().format.foreground().color(), QColor(255, 111, 75));
        QCOMPARE(editor.extraSelections().first().cursor.selectedText(), QStringLiteral("link"));
        at.setPosition(2);
        QTest::mouseMove(editor.viewport(), editor.cursorRect(at).center());
        QTRY_VERIFY(editor.extraSelections().isEmpty());
    }

private:
    // Items without a tag are skipped; the others are listed in the order visitItems reaches them,
    // with repeated targets kept.
    static QStringList tagsOf(RichEditor &editor)
    {
        QStringList tags;
        editor.richDocument().visitItems([&](const richtext::Item &item) {
            if (!item.tag.isEmpty())
                tags.append(item.tag);
        });
        return tags;
    }

    std::unique_ptr<TestProfile> m_profile;
};

// The macro creates the application object that widgets and clipboard need. The .moc is included
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestHyperlinks)
#include "tst_hyperlinks.moc"
