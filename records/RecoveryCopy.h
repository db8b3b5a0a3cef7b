#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class QTimer;
namespace richtext {
class RichDocument;
}

// The unsaved text of the open entry, made ready to be written to the
// "Recovery" folder: the names are chosen and the document serialised
// beforehand, so that writing it needs nothing of the main thread. The text
// of an encrypted diary is sealed (AES-256-GCM under a key derived from the
// diary's password, bound to the diary) into one ".qlrc" file and has no
// RTF copy; a plain diary's text goes to a ".rvf" and an ".rtf" file.
struct RecoveryCopy
{
    QString folder;
    QString nativePath; // the native document stream (".rvf"), or the sealed copy (".qlrc")
    QString rtfPath;    // empty for a sealed copy
    QByteArray nativeBytes;
    QByteArray rtfBytes;
    // The diary the entry belongs to (RecoveryDiaryName), kept beside the
    // copy so that the next open of that diary offers it.
    QString diary;
    QString error; // why the document could not be serialised; empty when it was
    bool sealed = false;

    [[nodiscard]] bool isEmpty() const { return nativePath.isEmpty(); }
};

// The copy of the open entry when its text has unsaved changes (else an
// empty one).
[[nodiscard]] RecoveryCopy PrepareRecoveryCopy();

// The sealed copies of the open diary, in the order they were written, each
// offered once: Yes stores its text as a new entry and removes the copy, No
// keeps it for the next open. A copy of another diary or password is not
// touched. Runs after an encrypted diary was opened with its password.
void OfferRecoveryCopies();
// Whether the open diary has a password and the folder holds a sealed copy
// (of this diary or another): only then is there anything to offer.
[[nodiscard]] bool HasSealedRecoveryCopies();

// The folder of the recovery copies.
[[nodiscard]] QString RecoveryFolder();

// Writes both files, each readable by its owner only and put in place whole
// (written under a temporary name, flushed to disk, then renamed). Safe on any
// thread; false with the reason in `error` when a file could not be written.
bool WriteRecoveryCopy(const RecoveryCopy &copy, QString &error);

// Keeps the unsaved document of another window that the end of the program
// closes (a report, a print template) in the recovery folder as
// "<stem>-<time>.rtf", written as WriteRecoveryCopy writes. It is no entry's
// copy: no diary is noted beside it and it is never offered. `diaryText`
// says the document holds the open diary's text, which is never written in
// the clear for a diary with a password: nothing is written then. The path
// written, or empty with the reason in `error`.
[[nodiscard]] QString KeepDocumentCopy(const QString &stem, const richtext::RichDocument &document, bool diaryText,
                                       QString &error);
// The same for a file of the diary's (a recording), copied as it is; never
// for a diary with a password.
[[nodiscard]] QString KeepFileCopy(const QString &stem, const QString &path, const QString &suffix, QString &error);

// The open diary as a recovery copy names it: the server and path of a
// server diary, the path of a local one; empty without an open diary.
[[nodiscard]] QString RecoveryDiaryName();

// A copy written for a diary and not yet offered at one of its opens.
struct KeptRecoveryCopy
{
    QString nativePath;
    QString rtfPath;
    QString markerPath; // "<copy>.diary": the diary's name; gone once offered
};
// The copies kept for that diary, newest first.
[[nodiscard]] QList<KeptRecoveryCopy> RecoveryCopiesOf(const QString &diary);
// The copy was offered: it stays in the folder, but is offered no more.
void ForgetRecoveryCopyOffer(const KeptRecoveryCopy &copy);

// Bounds the end of the program: while it lives, a thread watches the main
// thread's event loop, and when the loop has not run for `limit` (a save
// stuck in the engine, say) it writes the recovery copy and calls `end`,
// which by default ends the process at once. A prompt that is up keeps the
// loop running, so the time spent answering does not count.
class EndingWatchdog final
{
public:
    using Clock = std::chrono::steady_clock;

    EndingWatchdog(RecoveryCopy copy, std::chrono::milliseconds limit, std::function<void()> end);
    ~EndingWatchdog();
    EndingWatchdog(const EndingWatchdog &) = delete;
    EndingWatchdog &operator=(const EndingWatchdog &) = delete;

    // The entry is stored: from now on the watchdog only ends the process.
    void ForgetCopy();
    // The save failed or was refused: the copy is written now, and only once.
    void WriteCopyNow();
    // Ends the process at once with code 0, without running any destructor.
    static void EndProcess();

private:
    void watch();

    RecoveryCopy m_copy;
    std::chrono::milliseconds m_limit;
    std::function<void()> m_end;
    std::atomic<Clock::rep> m_lastBeat;
    QTimer *m_beat;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};
