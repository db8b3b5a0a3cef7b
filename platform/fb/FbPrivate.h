#pragma once

#include "platform/fb/Fb.h"

#include <firebird/Interface.h>

#include <cstring>
#include <memory>

namespace fb::detail {

struct Releaser
{
    template<class T> void operator()(T *p) const { p->release(); }
};

struct Disposer
{
    template<class T> void operator()(T *p) const { p->dispose(); }
};

// Reference-counted interfaces (attachments, statements, blobs ...).
template<class T> using Ref = std::unique_ptr<T, Releaser>;
// Disposable interfaces (status vectors, parameter-block builders).
template<class T> using Owned = std::unique_ptr<T, Disposer>;

[[nodiscard]] Firebird::IMaster *master();
[[nodiscard]] Firebird::IUtil *util();

// A status vector of the client library, reusable for many calls.
class Status final
{
public:
    Status();
    ~Status();
    Status(const Status &) = delete;
    Status &operator=(const Status &) = delete;

    [[nodiscard]] Firebird::CheckStatusWrapper *get() { return &m_wrapper; }
    [[nodiscard]] bool failed() const { return m_wrapper.getState() & Firebird::IStatus::STATE_ERRORS; }
    [[nodiscard]] Error error() const;
    // Throws the error when the last call failed; a connection given learns
    // about failures that mean it is gone.
    void check(Connection *connection = nullptr) const
    {
        if (failed())
            raise(connection);
    }
    [[noreturn]] void raise(Connection *connection) const;

private:
    Firebird::IStatus *m_status;
    Firebird::CheckStatusWrapper m_wrapper;
};

[[nodiscard]] Error errorFromStatus(Firebird::IStatus *status);
[[nodiscard]] bool meansConnectionLost(const Error &error);

// A parameter block built through IXpbBuilder.
class Xpb final
{
public:
    Xpb(Status &status, unsigned kind);

    Xpb &tag(unsigned char tag);
    Xpb &integer(unsigned char tag, int value);
    Xpb &string(unsigned char tag, const QString &value);
    Xpb &bytes(unsigned char tag, const QByteArray &value);

    [[nodiscard]] unsigned length();
    [[nodiscard]] const unsigned char *buffer();

private:
    Status &m_status;
    Owned<Firebird::IXpbBuilder> m_builder;
};

// A local file goes to the embedded engine only: its attachment's
// configuration names no other provider, so a name such as "host:path" can
// never reach a server with the administrator's password.
inline const QString EmbeddedOnly = QStringLiteral("Providers = Engine12");
[[nodiscard]] QStringList attachmentConfig(const ConnectionParams &params);
// Throws unless a local database is named by an absolute path.
void requireLocalPath(Protocol protocol, const QString &database);

// The dispatcher with the crypt-key callback of the client installed.
[[nodiscard]] Ref<Firebird::IProvider> dispatcher(Status &status);

template<class T> [[nodiscard]] inline T load(const unsigned char *p)
{
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

template<class T> inline void store(unsigned char *p, T value)
{
    std::memcpy(p, &value, sizeof value);
}

// Little-endian integer of an info or event buffer.
[[nodiscard]] qint64 littleEndian(const unsigned char *p, int length);

// The SQL with ":Name" parameters replaced by '?' and, per placeholder, its
// name in upper case (empty for a '?' written in the SQL).
struct TranslatedSql
{
    QByteArray sql;
    QStringList names;
};
[[nodiscard]] TranslatedSql translateNamedParameters(const QString &sql);

} // namespace fb::detail
