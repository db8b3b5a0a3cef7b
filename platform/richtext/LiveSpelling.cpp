/*
 * Checks the spelling of an editor's paragraphs in the background and underlines the bad words.
 * The marks sit in each paragraph's block user data, stamped with the generation they were made
 * in; start() raises the generation for a new key, and contentsChange() sets the stamp of touched
 * paragraphs to 0. Either leads through schedule() to a zero-interval timer and checkSlice(),
 * which fills in the stale paragraphs in view. paint() draws valid marks and does no checking
 * itself.
 */
#include "platform/richtext/LiveSpelling.h"

#include "platform/richtext/TextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextEdit>
#include <QTextLayout>

namespace richtext {

namespace {

// Both apostrophes belong to words, so don't is checked whole and not as don and t.
bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'\'' || c == u'\u2019';
}

// The length of the web or e-mail address that starts at `start` (up to the
// next space, without the punctuation that ends a sentence), or 0.
qsizetype addressLength(const QString &text, qsizetype start)
{
    if (start > 0 && !text.at(start - 1).isSpace() && text.at(start - 1) != u'(' && text.at(start - 1) != u'<'
        && text.at(start - 1) != u'"')
        return 0;
    qsizetype end = start;
    while (end < text.size() && !text.at(end).isSpace())
        ++end;
    while (end > start && QStringView(u".,;:!?)>\"'").contains(text.at(end - 1)))
        --end;
    const QStringView token = QStringView(text).mid(start, end - start);
    const bool web = token.contains(u"://") || token.startsWith(u"www.", Qt::CaseInsensitive);
    const qsizetype at = token.indexOf(u'@');
    // With the at sign at index 1 the next dot must be at index 3 or later, so that something
    // stands between them.
    const bool mail = at > 0 && token.indexOf(u'.', at) > at + 1;
    return web || mail ? token.size() : 0;
}

// Link texts are addresses, not words.
bool inLink(const QTextBlock &block, qsizetype offset)
{
    // Fragments are looked up by document position, while offset counts from the start of the
    // paragraph.
    const int position = block.position() + int(offset);
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
        if (const QTextFragment fragment = it.fragment(); fragment.contains(position))
            return fragment.charFormat().isAnchor();
    return false;
}

// A red wave under a stretch of a line, as spelling marks are drawn.
void drawWave(QPainter &painter, qreal x1, qreal x2, qreal y)
{
    constexpr qreal step = 2;
    QPainterPath path(QPointF(x1, y));
    bool up = true;
    // Points lie 2 apart and the last is held at x2: from 10 to 15 they fall at 12, 14 and 15.
    for (qreal x = x1 + step; x < x2 + step; x += step, up = !up)
        path.lineTo(QPointF(std::min(x, x2), up ? y - step / 2 : y + step / 2));
    painter.drawPath(path);
}

} // namespace

// The marks of one paragraph and the generation they were found in.
class LiveSpelling::BlockMarks final : public QTextBlockUserData
{
public:
    // 0 never equals m_generation, which starts at 1 and only rises, so fresh or reset marks count
    // as stale.
    quint64 generation = 0;
    QList<MarkedWord> words;
};

LiveSpelling::LiveSpelling(QTextEdit *editor, TextDocument *document)
    : m_editor(editor)
    , m_document(document)
{
    m_slice.setSingleShot(true);
    m_slice.setInterval(0);
    connect(&m_slice, &QTimer::timeout, this, &LiveSpelling::checkSlice);
    connect(document, &QTextDocument::contentsChange, this, &LiveSpelling::contentsChange);
    // Scrolling and relayout can bring unchecked paragraphs into view without a change of text.
    connect(editor->verticalScrollBar(), &QScrollBar::valueChanged, this, &LiveSpelling::schedule);
    connect(document->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &LiveSpelling::schedule);
}

// Walks m_document, so the document must outlive the checker. User data of another type is left in
// place.
LiveSpelling::~LiveSpelling()
{
    // The kept marks go with the checker; the paragraphs stay.
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next())
        if (dynamic_cast<BlockMarks *>(block.userData()))
            block.setUserData(nullptr);
}

void LiveSpelling::start(SpellingCheck check)
{
    // One increment makes all marks stale without a walk over the paragraphs. The old key is still
    // in m_check here, so the comparison has to come before the assignment.
    if (check.key == 0 || check.key != m_check.key)
        ++m_generation;
    m_check = std::move(check);
    m_shown = true;
    m_editor->viewport()->update();
    schedule();
}

void LiveSpelling::stop()
{
    m_slice.stop();
    if (m_shown) {
        m_shown = false;
        m_editor->viewport()->update();
    }
}

QList<MarkedWord> LiveSpelling::markedWords(const QTextBlock &block) const
{
    QList<MarkedWord> marked;
    // Calling an empty std::function would throw.
    if (!m_check.isMisspelled)
        return marked;
    const QString text = block.text();
    const bool markRepeats = m_check.marksRepeatedWords && m_check.marksRepeatedWords();
    QString previous;
    qsizetype previousEnd = -1;
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isWordCharacter(text.at(i))) {
            ++i;
            continue;
        }
        // An address is one token: it is handed to isMisspelled whole and cannot count as a
        // repeated word.
        const qsizetype address = addressLength(text, i);
        qsizetype end = i + address;
        if (address == 0)
            while (end < text.size() && isWordCharacter(text.at(end)))
                ++end;
        const QString word = text.mid(i, end - i);
        if (!inLink(block, i)) {
            // In "the The" the first word ends at 3 and just a space follows, so the second is
            // marked as {4, 3}; a comma between them would prevent that.
            const bool repeated = markRepeats && address == 0 && previousEnd >= 0
                && word.compare(previous, Qt::CaseInsensitive) == 0
                && text.mid(previousEnd, i - previousEnd).trimmed().isEmpty();
            if (repeated || m_check.isMisspelled(word))
                marked.append({i, end - i});
        }
        previous = address == 0 ? word : QString();
        previousEnd = end;
        i = end;
    }
    return marked;
}

bool LiveSpelling::isValid(const QTextBlock &block) const
{
    const auto *kept = dynamic_cast<const BlockMarks *>(block.userData());
    return kept && kept->generation == m_generation;
}

QList<MarkedWord> LiveSpelling::marks(const QTextBlock &block) const
{
    // isValid() has proved the type, so the static_cast holds. The fallback below checks on the
    // spot and stores nothing.
    if (isValid(block))
        return static_cast<const BlockMarks *>(block.userData())->words;
    return markedWords(block);
}

void LiveSpelling::contentsChange(int position, int removed, int added)
{
    Q_UNUSED(removed)
    // The paragraphs the change touched check again; the others keep their
    // marks. A paragraph made by the change has none yet.
    const QTextBlock last = m_document->findBlock(position + added);
    // If the end position has no paragraph, last is invalid and the walk runs to the end of the
    // document.
    for (QTextBlock block = m_document->findBlock(position); block.isValid(); block = block.next()) {
        if (auto *kept = dynamic_cast<BlockMarks *>(block.userData()))
            kept->generation = 0;
        if (block == last)
            break;
    }
    schedule();
}

void LiveSpelling::schedule()
{
    // A running timer is left alone, so a burst of changes ends in one slice.
    if (m_shown && !m_slice.isActive())
        m_slice.start();
}

QRectF LiveSpelling::visibleArea() const
{
    const QPointF scroll(m_editor->horizontalScrollBar()->value(), m_editor->verticalScrollBar()->value());
    return QRectF(m_editor->viewport()->rect()).translated(scroll);
}

void LiveSpelling::checkSlice()
{
    if (!m_shown)
        return;
    QElapsedTimer slice;
    slice.start();
    const auto [from, to] = m_document->paintedRange(visibleArea());
    bool marked = false;
    for (QTextBlock block = m_document->findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        if (isValid(block))
            continue;
        auto *kept = dynamic_cast<BlockMarks *>(block.userData());
        if (!kept) {
            kept = new BlockMarks;
            block.setUserData(kept);
        }
        kept->words = markedWords(block);
        kept->generation = m_generation;
        marked = marked || !kept->words.isEmpty();
        // The clock is read after a paragraph is done, so a slice that meets stale paragraphs
        // finishes at least one, and a long paragraph can overrun the limit. The next slice skips
        // the valid ones and goes on from there.
        if (slice.elapsed() >= SliceMilliseconds) {
            m_slice.start();
            break;
        }
    }
    if (marked)
        m_editor->viewport()->update();
}

void LiveSpelling::paint(QPainter &painter, const QRectF &clip) const
{
    if (!m_shown)
        return;
    QAbstractTextDocumentLayout *layout = m_document->documentLayout();
    const auto [from, to] = m_document->paintedRange(clip);
    painter.save();
    painter.setPen(QPen(Qt::red, 1));
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (QTextBlock block = m_document->findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        // A stale paragraph shows no marks until checkSlice() reaches it.
        if (!isValid(block))
            continue;
        const QList<MarkedWord> &words = static_cast<const BlockMarks *>(block.userData())->words;
        const QTextLayout *textLayout = block.layout();
        if (words.isEmpty() || !textLayout)
            continue;
        const QPointF origin = layout->blockBoundingRect(block).topLeft();
        for (int i = 0; i < textLayout->lineCount(); ++i) {
            const QTextLine line = textLayout->lineAt(i);
            const qsizetype lineStart = line.textStart();
            const qsizetype lineEnd = lineStart + line.textLength();
            for (const MarkedWord &word : words) {
                const qsizetype start = std::max(word.start, lineStart);
                const qsizetype end = std::min(word.start + word.length, lineEnd);
                if (end <= start)
                    continue;
                // In right-to-left text the start lies to the right of the end, hence the min and
                // max below.
                const qreal x1 = line.cursorToX(int(start));
                const qreal x2 = line.cursorToX(int(end));
                const qreal y = origin.y() + line.y() + line.ascent() + 2;
                drawWave(painter, origin.x() + std::min(x1, x2), origin.x() + std::max(x1, x2), y);
            }
        }
    }
    painter.restore();
}

} // namespace richtext
