#include "platform/richtext/RichEditor.h"

#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QThread>
#include <QTimer>

using namespace richtext;

// Live spelling in a long document: what is checked, and when.
class TestLiveSpelling : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void checksOnlyWhatIsInView();
    void focusChangesKeepTheMarks();
    void anEditChecksOnlyItsParagraph();
    void slicesStayShort();

private:
    // A document of that many paragraphs of the given text.
    void fill(int paragraphs, const QString &text);
    // Lets the checking run until it has nothing left to do.
    void settle();
    SpellingCheck counting(quint64 key, int delayMs = 0);

    std::unique_ptr<RichEditor> m_editor;
    int m_asked = 0;
};

void TestLiveSpelling::init()
{
    m_editor = std::make_unique<RichEditor>();
    m_editor->resize(640, 400);
    m_editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_editor.get()));
    m_asked = 0;
}

void TestLiveSpelling::cleanup()
{
    m_editor.reset();
}

void TestLiveSpelling::fill(int paragraphs, const QString &text)
{
    RichDocument document;
    for (int i = 0; i < paragraphs; ++i)
        document.addText(text);
    m_editor->setRichDocument(document);
}

void TestLiveSpelling::settle()
{
    // Checking runs from zero-time timers: two quiet rounds of the loop
    // after the last word asked mean it is done.
    int before = -1;
    int quiet = 0;
    for (int round = 0; round < 400 && quiet < 3; ++round) {
        QTest::qWait(10);
        quiet = m_asked == before ? quiet + 1 : 0;
        before = m_asked;
    }
}

SpellingCheck TestLiveSpelling::counting(quint64 key, int delayMs)
{
    return SpellingCheck{[this, delayMs](const QString &word) {
                             ++m_asked;
                             if (delayMs > 0)
                                 QThread::msleep(delayMs);
                             return word == QLatin1String("speling");
                         },
                         {},
                         key};
}

void TestLiveSpelling::checksOnlyWhatIsInView()
{
    // 3000 paragraphs of four words; the view shows a few dozen.
    fill(3000, QStringLiteral("one speling three four"));
    m_editor->setLiveSpellCheck(counting(1));
    settle();
    const int inView = m_asked;
    QVERIFY(inView > 0);
    QVERIFY2(inView < 400, qPrintable(QString::number(inView)));
    QCOMPARE(m_editor->misspelledWordAt(5), QStringLiteral("speling"));

    // Scrolling to the end checks what comes into view there, not what lies between.
    m_editor->verticalScrollBar()->setValue(m_editor->verticalScrollBar()->maximum());
    settle();
    QVERIFY(m_asked > inView);
    QVERIFY2(m_asked < 3 * inView, qPrintable(QString::number(m_asked)));
    const QTextBlock last = m_editor->document()->lastBlock();
    QCOMPARE(m_editor->misspelledWordAt(last.position() + 5), QStringLiteral("speling"));
}

void TestLiveSpelling::focusChangesKeepTheMarks()
{
    fill(3000, QStringLiteral("one speling three four"));
    m_editor->setLiveSpellCheck(counting(7));
    settle();
    const int checked = m_asked;

    // Leaving the editor hides the marks; coming back with the same check
    // shows them again without asking a word.
    for (int round = 0; round < 3; ++round) {
        m_editor->clearLiveSpelling();
        QCOMPARE(m_editor->misspelledWordAt(5), QString());
        m_editor->setLiveSpellCheck(counting(7));
        QCOMPARE(m_editor->misspelledWordAt(5), QStringLiteral("speling"));
        settle();
        QCOMPARE(m_asked, checked);
    }

    // Another check (a word added to a dictionary) checks the view again.
    m_editor->setLiveSpellCheck(counting(8));
    settle();
    QCOMPARE(m_asked, 2 * checked);
}

void TestLiveSpelling::anEditChecksOnlyItsParagraph()
{
    fill(3000, QStringLiteral("one speling three four"));
    m_editor->setLiveSpellCheck(counting(1));
    settle();
    const int checked = m_asked;

    QTextCursor cursor(m_editor->document()->findBlockByNumber(2));
    cursor.insertText(QStringLiteral("new "));
    settle();
    // The five words of the changed paragraph, and nothing else.
    QCOMPARE(m_asked, checked + 5);
    QCOMPARE(m_editor->misspelledWordAt(cursor.block().position() + 9), QStringLiteral("speling"));
}

void TestLiveSpelling::slicesStayShort()
{
    // A slow checker, 5 ms a word, one word a paragraph: a slice of 20 ms
    // takes at most five words before the loop gets its turn again.
    fill(400, QStringLiteral("speling"));
    m_editor->setLiveSpellCheck(counting(1, 5));
    int longest = 0;
    int before = m_asked;
    QTimer tick;
    tick.setInterval(0);
    connect(&tick, &QTimer::timeout, this, [&] {
        longest = std::max(longest, m_asked - before);
        before = m_asked;
    });
    tick.start();
    settle();
    tick.stop();
    QVERIFY(m_asked > 10);
    QVERIFY2(longest <= LiveSpelling::SliceMilliseconds / 5 + 1, qPrintable(QString::number(longest)));
}

QTEST_MAIN(TestLiveSpelling)
#include "tst_livespelling.moc"
