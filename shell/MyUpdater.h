#pragma once

#include <QString>
#include <QThread>

#include <functional>
#include <vector>

class QXmlStreamReader;

// The update check's engine: one check's settings and results, the
// version-info document and the worker that fetches and reads it. It shows
// nothing itself.

inline constexpr int ProgramVersionNumber = 8001;
inline constexpr const char *ProgramVersionText = "v8.0";

// The address of the version-info document: the build's setting
// (QUILLORA_VERSIONS_URL), or the environment's QUILLORA_UPDATE_URL when
// that is set, so that a test can point the program at a local server.
[[nodiscard]] QString VersionsUrl();

// One per-language text of the document.
class TLanguageInfo final
{
public:
    TLanguageInfo() = default;
    // Reads the element the reader stands on.
    explicit TLanguageInfo(QXmlStreamReader *element);

    void ClearState();

    QString Language;
    QString Value;
};

// False when no element is given.
bool ReadLanguageInfo(TLanguageInfo &item, QXmlStreamReader *element);

class TLanguageInfoList final
{
public:
    void Clear() { m_items.clear(); }
    void Add(TLanguageInfo item) { m_items.push_back(std::move(item)); }
    [[nodiscard]] int Count() const { return int(m_items.size()); }
    [[nodiscard]] const TLanguageInfo &Items(int index) const { return m_items.at(size_t(index)); }

private:
    std::vector<TLanguageInfo> m_items;
};

class TMyVersionInfo final
{
public:
    // Starts cleared: empty texts, version 0, no note, empty lists.
    TMyVersionInfo() = default;

    void ClearState();

    QString Title;
    int VersionNumber = 0;
    QString VersionText;
    bool ShowNote = false;
    TLanguageInfoList Note;
    TLanguageInfoList NoteURL;
    TLanguageInfoList Download;
    TLanguageInfoList Changes;
};

// Fills info from the "VersionInfo" element the reader stands on (the name
// compared with letter case) and reads to the element's end; true only for a
// valid document: every value converted, a title, a version number other
// than 0 and a version text. Any other element leaves info untouched.
bool ParseVersionInfo(TMyVersionInfo &info, QXmlStreamReader *element);
// A whole document: well-formed XML whose root ParseVersionInfo accepts.
bool ParseVersionInfoDocument(TMyVersionInfo &info, const QByteArray &document);

// A version document is small: a longer answer is a failed check.
inline constexpr qint64 MaxVersionDocumentBytes = 1024 * 1024;
// The longest texts taken from it: the title and version text, a language
// name, and a value (an address or a note).
inline constexpr qsizetype MaxVersionTitleChars = 100;
inline constexpr qsizetype MaxLanguageNameChars = 64;
inline constexpr qsizetype MaxLanguageValueChars = 2048;

// The time limits of every update request, in milliseconds.
struct UpdateTimeLimits
{
    int connectMs = 15000;
    int totalMs = 30000;
};
[[nodiscard]] UpdateTimeLimits &UpdateRequestLimits();

class TMyUpdater final
{
public:
    TMyUpdater();
    ~TMyUpdater();
    TMyUpdater(const TMyUpdater &) = delete;
    TMyUpdater &operator=(const TMyUpdater &) = delete;

    void ClearState();
    // The body of a GET of InfoUrl; status is the response code, 0 when no
    // request was made or no response came.
    void DownloadVersionInfo(QByteArray &stream, int &status);
    // Downloads and reads the document and sets UpdateAvailable and
    // CheckFailed; a request that ran out of time is a failed check.
    void CheckVersionInfo();

    int CurrentVersion = 0;
    bool UpdateAvailable = false;
    bool CheckFailed = false;
    bool FetchVersionInfo = false;
    TMyVersionInfo ParsedInfo;
    QString ErrorText;
    QString InfoUrl;
    bool UseProxy = false;
    QString ProxyAddress;
    int ProxyPort = 0;
    bool UseProxyAuthentication = false;
    QString ProxyUserName;
    QString ProxyPassword;
    // Called on the main thread when the worker is done; from then on the
    // handler owns the updater.
    std::function<void(TMyUpdater *updater)> OnVersionInfoReceived;
    bool IsAutomatic = false;
    int ConnectTimeoutMs = 15000;
    int TotalTimeoutMs = 30000;

private:
    bool m_timedOut = false;
};

// Runs one check on its own thread and hands the updater to its event on the
// main thread; the thread object deletes itself when it ends.
class TInfoDownloadThread final : public QThread
{
    Q_OBJECT

public:
    TInfoDownloadThread();

    TMyUpdater *Updater = nullptr;

protected:
    void run() override;
};
