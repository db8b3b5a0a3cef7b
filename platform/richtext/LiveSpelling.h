#pragma once

#include <QObject>
#include <QTextBlock>
#include <QTimer>

#include <functional>

class QPainter;
class QTextEdit;

namespace richtext {

class TextDocument;

// A stretch of a paragraph that live spelling marks.
struct MarkedWord
{
    qsizetype start = 0;
    qsizetype length = 0;
};

// What live spelling asks of the spell checker. Marks found under one key
// stay valid while the text they lie in is unchanged: a check started again
// with the same key (the editor getting the focus back) checks nothing anew.
// Key 0 is a check of its own each time.
struct SpellingCheck
{
    std::function<bool(const QString &word)> isMisspelled;
    std::function<bool()> marksRepeatedWords;
    quint64 key = 0;
};

// The underlining of misspelled words in an editor. The marks are kept per
// paragraph and painted over the text, so showing and hiding them changes
// no layout. Only paragraphs that changed or come into view are checked,
// in slices of at most SliceMilliseconds between the events of the program.
class LiveSpelling final : public QObject
{
public:
    static constexpr int SliceMilliseconds = 20;

    LiveSpelling(QTextEdit *editor, TextDocument *document);
    ~LiveSpelling() override;

    // Shows the marks of the check and checks what is in view; a check of
    // another key (or key 0) makes every mark stale first.
    void start(SpellingCheck check);
    // Hides the marks and stops checking; the marks of unchanged paragraphs
    // stay for a start with the same key.
    void stop();
    [[nodiscard]] bool isShown() const { return m_shown; }

    // The words of the paragraph to mark, by the current check.
    [[nodiscard]] QList<MarkedWord> markedWords(const QTextBlock &block) const;
    // The same, from the kept marks when they are valid.
    [[nodiscard]] QList<MarkedWord> marks(const QTextBlock &block) const;
    // Underlines the marks of the paragraphs in the clip (document coordinates).
    void paint(QPainter &painter, const QRectF &clip) const;

private:
    class BlockMarks;

    void contentsChange(int position, int removed, int added);
    void schedule();
    void checkSlice();
    [[nodiscard]] bool isValid(const QTextBlock &block) const;
    [[nodiscard]] QRectF visibleArea() const;

    QTextEdit *m_editor;
    TextDocument *m_document;
    SpellingCheck m_check;
    // Marks are valid when made in the current generation.
    quint64 m_generation = 1;
    bool m_shown = false;
    QTimer m_slice;
};

} // namespace richtext
