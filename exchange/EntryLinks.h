#pragma once

// The folder exchange/: export, import, mail, the cloud copies and the
// entry-link pass after a copy between diaries (here).

#include "exchange/IdMap.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

class QProgressBar;

namespace fb {
class Transaction;
}
namespace richtext {
class RichDocument;
struct Item;
struct StyleSheet;
} // namespace richtext

// After a copy between two diaries the entry links ("ZedovAR-" and a record
// ID, letter case included) of the copied documents still name the IDs of
// the source. The pass below rewrites them in the receiving diary: a link to
// a copied record gets its new ID, links to the root ("0") and to "Deleted
// Items" ("-1") stay, and a link to a record that was not copied becomes
// plain text.

inline constexpr char EntryLinkPrefix[] = "ZedovAR-";
// IDs per reading query of the pass.
inline constexpr int EntryLinkBatchSize = 1000;

// One step per row the pass reads, folders included.
using EntryLinkProgress = std::function<void()>;
// Steps the bar by one and repaints it; nothing for a null bar.
[[nodiscard]] EntryLinkProgress StepProgressBar(QProgressBar *bar);

// The receiving diary: the pass reads in the first transaction and writes
// each document in a short run of the second (start, execute, commit), which
// must not be active when the pass begins. Both belong to its connection.
struct EntryLinkDiary
{
    fb::Transaction &readTransaction;
    fb::Transaction &writeTransaction;
};

// An entry whose rewritten document could not be stored: its write was
// rolled back and its document still holds the old links, which may name
// unrelated entries of the receiving diary.
struct EntryLinkFailure
{
    qint64 id = 0;
    QString title;
    QDateTime date;
    QString message;

    friend bool operator==(const EntryLinkFailure &, const EntryLinkFailure &) = default;
};

// The entry as the diary tree names it (its title, or its date when it has
// none), with the date after a title: entries of one title are told apart.
// The title is isolated (ShownTitle): the caption is for showing only.
[[nodiscard]] QString EntryLinkFailureCaption(const EntryLinkFailure &failure);

// Every new ID of the map in batches of EntryLinkBatchSize, in the map's
// order. A failed write is rolled back and the pass goes on; the failed
// entries come back in the order they were read. An error while reading (the
// query, a document that cannot be loaded) throws and ends the pass.
QList<EntryLinkFailure> RemapDatabaseEntryLinks(const EntryLinkDiary &diary, const EntryLinkProgress &progress,
                                                const IdMap &recordMap);
QList<EntryLinkFailure> RemapDatabaseEntryLinks(const EntryLinkDiary &diary, QProgressBar *progressBar,
                                                const IdMap &recordMap);

// One batch: reads the rows of these IDs, steps the progress for each and
// rewrites the entries that have a document.
QList<EntryLinkFailure> RemapImportedLinks(const QList<qint64> &ids, const EntryLinkDiary &diary,
                                           const EntryLinkProgress &progress, const IdMap &recordMap);

enum class EntryLinkWrite {
    NotNeeded, // the document holds no entry link
    Written,
    Failed, // rolled back; the message says why
};

// Whether a stored document may hold an entry link. The native stream keeps
// every text as UTF-8 in one piece, so a document of that format whose bytes
// never hold the prefix has none; another format is loaded to tell.
[[nodiscard]] bool MayHoldEntryLinks(const QByteArray &diaryData);

// One stored entry: loads its document, rewrites its links and, when it held
// any, stores it again in the write transaction.
EntryLinkWrite RemapEntryLinks(qint64 id, const QByteArray &diaryData, fb::Transaction &writeTransaction,
                               const IdMap &recordMap, QString *message = nullptr);

// The links of a document, its table cells and their nested tables included.
// True when it held at least one entry link (even one that stayed the same):
// such a document is to be written back.
bool RemapDocumentLinks(richtext::RichDocument &document, const IdMap &recordMap);
// The links inside a table item, nested tables included; cells covered by a
// merged cell are skipped. True when it held an entry link.
bool RemapTableLinks(richtext::StyleSheet &styles, richtext::Item &tableItem, const IdMap &recordMap);
// A text item with text whose tag starts with the prefix; pictures never are.
[[nodiscard]] bool IsEntryLink(const richtext::Item &item);
// One entry link: a mapped ID (the map wins) or "0" and "-1" give the new
// tag; anything else removes the link, keeping the words in a copy of their
// style with the window-text colour, no underline and no link (an equal
// style of the sheet is reused), and an empty tag.
void RemapItemLink(richtext::StyleSheet &styles, richtext::Item &item, const IdMap &recordMap);
