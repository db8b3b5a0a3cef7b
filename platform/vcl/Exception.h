#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace vcl {

// The one exception type of the platform layer. Handlers at the edges of the
// application catch it and show message() in a message box.
class Exception : public std::exception
{
public:
    explicit Exception(QString message);

    [[nodiscard]] const QString &message() const noexcept { return m_message; }
    [[nodiscard]] const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

} // namespace vcl
