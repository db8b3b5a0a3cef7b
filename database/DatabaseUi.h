#pragma once

#include "platform/vcl/MessageBox.h"

#include <QCoreApplication>
#include <QString>

#include <functional>
#include <optional>

class QObject;
class QProgressBar;
struct TDatabaseObject;

// What the data module shows and asks on screen. The program's start-up and
// the tests' set-up install the widget implementations of database/ui; until
// then nothing is shown, a question gets its negative answer and every
// prompt counts as cancelled.
struct TDatabaseUi
{
    // A message box and the button that closed it.
    std::function<vcl::MsgResult(const QString &text, vcl::MsgIcon icon, vcl::MsgButtons buttons)> ShowMessage
        = [](const QString &, vcl::MsgIcon, vcl::MsgButtons buttons) {
              switch (buttons) {
              case vcl::MsgButtons::Ok:
                  return vcl::MsgResult::Ok;
              case vcl::MsgButtons::YesNo:
                  return vcl::MsgResult::No;
              case vcl::MsgButtons::OkCancel:
              case vcl::MsgButtons::YesNoCancel:
                  break;
              }
              return vcl::MsgResult::Cancel;
          };
    // A message box or another modal prompt of the program is up.
    std::function<bool()> MessageShowing = [] { return false; };
    // The start-up splash goes before anything is shown over it.
    std::function<void()> HideSplashScreen = [] {};
    // The login of a server diary; false when cancelled.
    std::function<bool(TDatabaseObject *db, bool loginFailed, bool showManagerButton)> ShowServerLogin
        = [](TDatabaseObject *, bool, bool) { return false; };
    // An encrypted diary's password; empty when cancelled.
    std::function<QString(const QString &path, bool wrongPassword, bool showManagerButton)> AskCryptKey
        = [](const QString &, bool, bool) { return QString(); };
    // The password of the administrator account of a server that refused
    // the stored one (or has none stored); empty when cancelled.
    std::function<QString(const QString &server, bool wrongPassword)> AskAdministratorPassword
        = [](const QString &, bool) { return QString(); };
    // Shows or hides, enables or disables a command (QAction) or control
    // (QWidget) of the main window; what is not given stays as it is.
    // `customizable` (whether the bar customisation may remove it) concerns
    // commands only.
    std::function<void(QObject *control, std::optional<bool> visible, std::optional<bool> customizable,
                       std::optional<bool> enabled)>
        SetControlState = [](QObject *, std::optional<bool>, std::optional<bool>, std::optional<bool>) {};
    // A progress bar of the encryption set to run from 0 to `pages`.
    std::function<void(QProgressBar *bar, int pages)> ResetCryptProgressBar = [](QProgressBar *, int) {};
    // Ends the program after the connection to the server was lost.
    std::function<void()> EndProgram = [] { QCoreApplication::exit(1); };
};

// The hooks the data module calls.
[[nodiscard]] TDatabaseUi &DatabaseUi();
