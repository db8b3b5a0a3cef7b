#include "platform/vcl/LocalZone.h"

#include <QByteArray>

#include <ctime>
#include <mutex>

#include <sys/stat.h>

namespace vcl {

namespace {

constexpr const char *ZoneFile = "/etc/localtime";

// What the zone was taken from: the value of TZ and, with TZ unset, the
// identity of the zone file.
struct ZoneSource
{
    bool tzSet = false;
    QByteArray tz;
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};

    bool sameFile(const ZoneSource &other) const
    {
        return device == other.device && inode == other.inode && modified.tv_sec == other.modified.tv_sec
            && modified.tv_nsec == other.modified.tv_nsec;
    }
};

void readZoneFile(ZoneSource &source)
{
    struct stat info
    {};
    if (::stat(ZoneFile, &info) == 0) {
        source.device = info.st_dev;
        source.inode = info.st_ino;
        source.modified = info.st_mtim;
    } else {
        source.device = 0;
        source.inode = 0;
        source.modified = {};
    }
}

qint64 coarseSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return now.tv_sec;
}

// The C library's offset from UTC at the instant, in seconds.
long libraryOffset(std::time_t at)
{
    std::tm local{};
    localtime_r(&at, &local);
    return local.tm_gmtoff;
}

// Qt reads some TZ values differently from the C library (an empty TZ is UTC
// there, the zone file here); the zone is used only where both agree, checked
// across a summer and a winter and a date far back.
QTimeZone systemZone()
{
    tzset();
    QTimeZone zone = QTimeZone::systemTimeZone();
    if (!zone.isValid())
        return {};
    const std::time_t now = std::time(nullptr);
    for (const std::time_t at : {now, std::time_t(now + 182 * 86400), std::time_t(now - 30LL * 365 * 86400)}) {
        if (zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(at, Qt::UTC)) != libraryOffset(at))
            return {};
    }
    return zone;
}

class CachedZone
{
public:
    QTimeZone zone()
    {
        const std::lock_guard lock(m_mutex);
        const char *tz = std::getenv("TZ");
        bool changed = !m_taken || (tz != nullptr) != m_source.tzSet || (tz != nullptr && m_source.tz != tz);
        if (!changed && tz == nullptr) {
            const qint64 now = coarseSeconds();
            if (now != m_checkedAt) {
                m_checkedAt = now;
                ZoneSource file;
                readZoneFile(file);
                changed = !file.sameFile(m_source);
            }
        }
        if (changed)
            take(tz);
        return m_zone;
    }

private:
    void take(const char *tz)
    {
        m_source.tzSet = tz != nullptr;
        m_source.tz = tz != nullptr ? QByteArray(tz) : QByteArray();
        readZoneFile(m_source);
        m_checkedAt = coarseSeconds();
        m_zone = systemZone();
        m_taken = true;
    }

    std::mutex m_mutex;
    bool m_taken = false;
    ZoneSource m_source;
    qint64 m_checkedAt = -1;
    QTimeZone m_zone;
};

CachedZone &cachedZone()
{
    static CachedZone cache;
    return cache;
}

} // namespace

QTimeZone LocalZone()
{
    return cachedZone().zone();
}

QDateTime LocalDateTime(QDate date, QTime time)
{
    const QTimeZone zone = LocalZone();
    return zone.isValid() ? QDateTime(date, time, zone) : QDateTime(date, time);
}

QDateTime LocalDayStart(QDate date)
{
    const QTimeZone zone = LocalZone();
    return zone.isValid() ? date.startOfDay(zone) : date.startOfDay();
}

QDateTime ToLocalZone(const QDateTime &value)
{
    const QTimeZone zone = LocalZone();
    if (!zone.isValid() || !value.isValid())
        return value.toLocalTime();
    if (value.timeSpec() == Qt::TimeZone && value.timeZone() == zone)
        return value;
    return value.toTimeZone(zone);
}

} // namespace vcl
