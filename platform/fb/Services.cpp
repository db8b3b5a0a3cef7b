/*
 * Runs backup, restore and validation of a database through the Firebird services manager. Each
 * public call opens one session, which attaches in its constructor and detaches in its destructor,
 * fills a start block with the action and its file names, starts the service and then reads its
 * output to the end. That reading is what makes the calls synchronous. The session's status vector
 * is shared by the parameter blocks and service calls, and a failed call ends the action by an
 * exception.
 */
#include "platform/fb/FbPrivate.h"

#include <vector>

using Firebird::IService;
using Firebird::IXpbBuilder;

namespace fb {

using detail::Ref;
using detail::Status;
using detail::Xpb;

namespace {

// One attachment to the services manager for one action.
class ServiceSession final
{
public:
    ServiceSession(const ServiceParams &params, const QString &database)
    {
        // Comes first, so that an unacceptable path throws before anything is attached.
        detail::requireLocalPath(params.protocol, database);
        Xpb spb(m_status, IXpbBuilder::SPB_ATTACH);
        if (!params.userName.isEmpty())
            spb.string(isc_spb_user_name, DelimitedLogin(params.userName));
        if (!params.password.isEmpty())
            spb.string(isc_spb_password, params.password);
        if (params.protocol == Protocol::Local)
            spb.string(isc_spb_config, detail::EmbeddedOnly);
        // A remote name carries host and port: server "db1" with port 3050 gives
        // "db1/3050:service_mgr". The local name has no host part.
        const QString name = params.protocol == Protocol::Local
            ? QStringLiteral("service_mgr")
            : QStringLiteral("%1/%2:service_mgr").arg(params.server).arg(params.port);
        const auto provider = detail::dispatcher(m_status);
        m_service.reset(
            provider->attachServiceManager(m_status.get(), name.toUtf8().constData(), spb.length(), spb.buffer()));
        m_status.check();
    }

    // Runs only for a session whose constructor succeeded, so m_service is set here. When the
    // detach fails, the Ref still releases the interface.
    ~ServiceSession()
    {
        m_service->detach(m_status.get());
        // A successful detach releases the interface itself.
        if (!m_status.failed())
            (void)m_service.release();
    }

    ServiceSession(const ServiceSession &) = delete;
    ServiceSession &operator=(const ServiceSession &) = delete;

    Status &status() { return m_status; }

    // Only launches the action; its output and its end are seen through readLines().
    void start(Xpb &spb)
    {
        m_service->start(m_status.get(), spb.length(), spb.buffer());
        m_status.check();
    }

    // Reads the output line by line until the service reports its end.
    QStringList readLines(const std::function<void(const QString &)> &onLine)
    {
        QStringList lines;
        const unsigned char items[] = {isc_info_svc_line};
        // Larger receive buffers make the 3.0 server answer "truncated" forever.
        std::vector<unsigned char> buffer(32000);
        for (;;) {
            m_service->query(m_status.get(), 0, nullptr, sizeof items, items, unsigned(buffer.size()), buffer.data());
            m_status.check();
            const unsigned char *p = buffer.data();
            const unsigned char *end = p + buffer.size();
            bool finished = false;
            // An entry is the item byte, a two-byte length and the text: a length of 5 moves p by
            // 3 and then by 5. Other bytes are stepped over one at a time.
            while (p < end && *p != isc_info_end) {
                if (*p != isc_info_svc_line || p + 3 > end) {
                    ++p;
                    continue;
                }
                const auto length = qsizetype(detail::littleEndian(p + 1, 2) & 0xffff);
                p += 3;
                // Length 0 is the service's end mark. A length that runs past the buffer only ends
                // this pass, and the outer loop queries again.
                if (length == 0 || p + length > end) {
                    finished = length == 0;
                    break;
                }
                const QString line = QString::fromUtf8(reinterpret_cast<const char *>(p), length);
                p += length;
                lines.append(line);
                if (onLine)
                    onLine(line);
            }
            if (finished)
                return lines;
        }
    }

private:
    // Declared before m_service and so destroyed after it.
    Status m_status;
    Ref<IService> m_service;
};

} // namespace

Services::Services(ServiceParams params)
    : m_params(std::move(params))
{}

void Services::backup(const QString &database, const QString &backupFile,
                      const std::function<void(const QString &)> &onLine)
{
    // Declared before spb, which keeps using the session's status.
    ServiceSession session(m_params, database);
    Xpb spb(session.status(), IXpbBuilder::SPB_START);
    spb.tag(isc_action_svc_backup);
    spb.string(isc_spb_dbname, database);
    spb.string(isc_spb_bkp_file, backupFile);
    if (onLine)
        spb.tag(isc_spb_verbose);
    session.start(spb);
    // Needed even without a callback, since it returns only when the service has ended.
    session.readLines(onLine);
}

void Services::restore(const QString &backupFile, const QString &database, bool replace, int pageSize,
                       const std::function<void(const QString &)> &onLine)
{
    ServiceSession session(m_params, database);
    Xpb spb(session.status(), IXpbBuilder::SPB_START);
    spb.tag(isc_action_svc_restore);
    spb.string(isc_spb_bkp_file, backupFile);
    spb.string(isc_spb_dbname, database);
    spb.integer(isc_spb_res_page_size, pageSize);
    // With the create option the engine refuses to overwrite an existing database; the replace
    // option allows it.
    spb.integer(isc_spb_options, replace ? isc_spb_res_replace : isc_spb_res_create);
    if (onLine)
        spb.tag(isc_spb_verbose);
    session.start(spb);
    session.readLines(onLine);
}

QStringList Services::validate(const QString &database)
{
    ServiceSession session(m_params, database);
    Xpb spb(session.status(), IXpbBuilder::SPB_START);
    spb.tag(isc_action_svc_validate);
    spb.string(isc_spb_dbname, database);
    session.start(spb);
    // The empty callback is skipped in readLines(); the collected lines are the result.
    return session.readLines({});
}

} // namespace fb
