#pragma once

#include <QString>

#include <functional>

struct TDatabaseObject;

// What the data module shows and asks on screen. The program's start-up and
// the tests' set-up install the widget implementations of database/ui; until
// then nothing is shown and every prompt counts as cancelled.
struct TDatabaseUi
{
    // The login of a server diary; false when cancelled.
    std::function<bool(TDatabaseObject *db, bool loginFailed, bool showManagerButton)> ShowServerLogin
        = [](TDatabaseObject *, bool, bool) { return false; };
    // An encrypted diary's password; empty when cancelled.
    std::function<QString(const QString &path, bool wrongPassword, bool showManagerButton)> AskCryptKey
        = [](const QString &, bool, bool) { return QString(); };
};

// The hooks the data module calls.
[[nodiscard]] TDatabaseUi &DatabaseUi();
