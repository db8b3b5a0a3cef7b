/*
 * Fetches an XML version document over HTTP, reads it into a TMyVersionInfo and decides whether a
 * newer version exists. TInfoDownloadThread::run drives one check on a worker thread:
 * CheckVersionInfo downloads the body, ParseVersionInfoDocument reads it through a stream reader,
 * and the result flags stay in the TMyUpdater. The updater is filled in before the thread starts
 * and is then passed to a handler on the application's thread. Reading helpers report a bad value
 * by exception, which ParseVersionInfo turns into a plain false.
 */
#include "shell/MyUpdater.h"

#include "platform/net/Http.h"

#include <QCoreApplication>
#include <QXmlStreamReader>

#include <cmath>

#ifndef QUILLORA_VERSIONS_URL
// A build that defines this must supply a quoted literal, because VersionsUrl passes it to
// QStringLiteral.
#define QUILLORA_VERSIONS_URL "http://quillora.org/versions/quillora.xml"
#endif

// The environment is read on every call, and a variable that is set but empty counts as unset.
QString VersionsUrl()
{
    const QString overridden = qEnvironmentVariable("QUILLORA_UPDATE_URL");
    return overridden.isEmpty() ? QStringLiteral(QUILLORA_VERSIONS_URL) : overridden;
}

// Returns a mutable reference to one shared object. Each TMyUpdater copies the limits when
// constructed, so a change reaches only updaters created later.
UpdateTimeLimits &UpdateRequestLimits()
{
    static UpdateTimeLimits limits;
    return limits;
}

namespace {

// A value that does not convert ends the reading of the document.
struct ConversionFailed
{};

// Surrounding blanks are allowed and the base is fixed at 10: " 8002 " gives 8002, while an empty
// text, "0x10" or a number beyond int throws.
int toInteger(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw ConversionFailed{};
    return value;
}

// True or False in any letter case, or a number: 0 is false, any other true.
bool toBoolean(const QString &text)
{
    const QString value = text.trimmed();
    if (value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        throw ConversionFailed{};
    return number != 0;
}

// The text cut to at most `most` characters, never inside a surrogate pair.
QString bounded(QString text, qsizetype most)
{
    if (text.size() <= most)
        return text;
    text.truncate(most);
    // The cut may fall between the halves of a pair. With a limit of 100 and a pair at positions
    // 99 and 100, the lone first half is dropped and 99 units remain.
    if (text.back().isHighSurrogate())
        text.chop(1);
    return text;
}

QString elementText(QXmlStreamReader *element)
{
    return element->readElementText(QXmlStreamReader::SkipChildElements).trimmed();
}

// Every child element becomes an item whatever its name, and items are appended to those already
// in the list.
void readList(TLanguageInfoList &list, QXmlStreamReader *element)
{
    while (element->readNextStartElement()) {
        list.Add(TLanguageInfo(element));
        // Reading an item leaves the reader on its start tag. Without this skip the next call
        // would meet the item's end tag and end the list early.
        element->skipCurrentElement();
    }
}

// Each branch must consume its element up to the end tag, or the loop in ParseVersionInfo loses
// its place. A repeated text or number overwrites the earlier one, a repeated list grows, and
// unknown elements are skipped.
void readChild(TMyVersionInfo &info, QXmlStreamReader *element)
{
    const QStringView name = element->name();
    if (name == u"Title")
        info.Title = bounded(elementText(element), MaxVersionTitleChars);
    else if (name == u"VersionNumber")
        info.VersionNumber = toInteger(elementText(element));
    else if (name == u"VersionText")
        info.VersionText = bounded(elementText(element), MaxVersionTitleChars);
    else if (name == u"ShowNote")
        info.ShowNote = toBoolean(elementText(element));
    else if (name == u"Note")
        readList(info.Note, element);
    else if (name == u"NoteURL")
        readList(info.NoteURL, element);
    else if (name == u"Download")
        readList(info.Download, element);
    else if (name == u"Changes")
        readList(info.Changes, element);
    else
        element->skipCurrentElement();
}

} // namespace

TLanguageInfo::TLanguageInfo(QXmlStreamReader *element)
{
    ReadLanguageInfo(*this, element);
}

void TLanguageInfo::ClearState()
{
    Language.clear();
    Value.clear();
}

bool ReadLanguageInfo(TLanguageInfo &item, QXmlStreamReader *element)
{
    // Cleared before the checks, so a failed read leaves an empty item rather than old texts.
    item.ClearState();
    if (!element || !element->isStartElement())
        return false;
    const QXmlStreamAttributes attributes = element->attributes();
    item.Language = bounded(attributes.value(QLatin1String("language")).toString(), MaxLanguageNameChars);
    item.Value = bounded(attributes.value(QLatin1String("value")).toString(), MaxLanguageValueChars);
    return true;
}

void TMyVersionInfo::ClearState()
{
    Title.clear();
    VersionText.clear();
    VersionNumber = 0;
    ShowNote = false;
    Note.Clear();
    NoteURL.Clear();
    Download.Clear();
    Changes.Clear();
}

bool ParseVersionInfo(TMyVersionInfo &info, QXmlStreamReader *element)
{
    if (!element || !element->isStartElement() || element->name() != u"VersionInfo")
        return false;
    // A failed conversion abandons the rest of the element, and the fields read before it keep
    // their new values.
    try {
        while (element->readNextStartElement())
            readChild(info, element);
    } catch (const ConversionFailed &) {
        return false;
    }
    // The loop ends the same way at the closing tag and on malformed XML; only this test tells
    // them apart.
    if (element->hasError())
        return false;
    return !info.Title.isEmpty() && info.VersionNumber != 0 && !info.VersionText.isEmpty();
}

bool ParseVersionInfoDocument(TMyVersionInfo &info, const QByteArray &document)
{
    QXmlStreamReader reader(document);
    if (!reader.readNextStartElement())
        return false;
    if (!ParseVersionInfo(info, &reader))
        return false;
    // What follows the root must be well-formed too.
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

TMyUpdater::TMyUpdater()
    : ConnectTimeoutMs(UpdateRequestLimits().connectMs)
    , TotalTimeoutMs(UpdateRequestLimits().totalMs)
{
    ClearState();
}

TMyUpdater::~TMyUpdater() = default;

// Clears settings as well as results, so InfoUrl, CurrentVersion, FetchVersionInfo and the proxy
// must be set afterwards. The handler, IsAutomatic and the time limits are kept.
void TMyUpdater::ClearState()
{
    CurrentVersion = 0;
    UpdateAvailable = false;
    CheckFailed = false;
    FetchVersionInfo = false;
    UseProxy = false;
    UseProxyAuthentication = false;
    ProxyPort = 0;
    ErrorText.clear();
    InfoUrl.clear();
    ProxyAddress.clear();
    ProxyUserName.clear();
    ProxyPassword.clear();
    ParsedInfo.ClearState();
    m_timedOut = false;
}

void TMyUpdater::DownloadVersionInfo(QByteArray &stream, int &status)
{
    status = 0;
    ErrorText.clear();
    m_timedOut = false;
    stream.clear();
    if (InfoUrl.isEmpty())
        return;
    net::HttpRequest request;
    request.url = InfoUrl;
    request.contentType = "application/atom+xml";
    request.connectTimeoutMs = ConnectTimeoutMs;
    request.totalTimeoutMs = TotalTimeoutMs;
    request.maxBodyBytes = MaxVersionDocumentBytes;
    if (UseProxy && !ProxyAddress.isEmpty()) {
        request.proxy.host = ProxyAddress;
        // A port of 0 or less leaves the request's own default in place.
        if (ProxyPort > 0)
            request.proxy.port = ProxyPort;
        if (UseProxyAuthentication && !ProxyUserName.isEmpty()) {
            request.proxy.userName = ProxyUserName;
            request.proxy.password = ProxyPassword;
        }
    }
    net::HttpResponse response = net::HttpGet(request);
    status = response.status;
    stream = std::move(response.body);
    ErrorText = response.error;
    m_timedOut = response.timedOut;
}

void TMyUpdater::CheckVersionInfo()
{
    CheckFailed = false;
    QByteArray stream;
    int status = 0;
    DownloadVersionInfo(stream, status);
    // A body cut short by a time limit is no document, whatever it holds.
    if (status == 200 && !stream.isEmpty() && !m_timedOut) {
        const bool valid = ParseVersionInfoDocument(ParsedInfo, stream);
        CheckFailed = !valid;
        // UpdateAvailable changes only after a valid read: CurrentVersion 8001 against 8002 gives
        // true, against 8001 false.
        if (valid)
            UpdateAvailable = CurrentVersion < ParsedInfo.VersionNumber;
    } else {
        CheckFailed = true;
    }
}

TInfoDownloadThread::TInfoDownloadThread()
{
    // The object must be created with new, and its pointer must not be used once the thread has
    // finished.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void TInfoDownloadThread::run()
{
    TMyUpdater *updater = Updater;
    if (isInterruptionRequested() || !updater)
        return;
    if (updater->FetchVersionInfo) {
        try {
            updater->CheckVersionInfo();
        } catch (...) {
            // An exception must not leave run(), so whatever is thrown becomes a failed check and
            // the handler is still called.
            updater->CheckFailed = true;
        }
    } else {
        updater->CheckFailed = true;
    }
    // The handler owns the updater once it runs; when it cannot run (no
    // handler, or the application is gone) the updater goes here.
    bool delivered = false;
    // The blocking call keeps this stack frame alive while the lambda writes to delivered. It
    // needs the application's thread to be running its event loop and not waiting for this one.
    if (QCoreApplication *app = QCoreApplication::instance(); app && updater->OnVersionInfoReceived)
        QMetaObject::invokeMethod(
            app,
            [updater, &delivered] {
                delivered = true;
                updater->OnVersionInfoReceived(updater);
            },
            Qt::BlockingQueuedConnection);
    if (!delivered)
        delete updater;
}
