#pragma once

#include <QString>

namespace shell {

// Start with the desktop session: an XDG autostart entry in the user's
// autostart folder ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart).

// The folder, empty when no home folder can be found.
[[nodiscard]] QString AutostartFolder();

// Writes (replacing) the entry `fileName` that starts `executable` in its own
// folder; false when it cannot be written.
bool CreateAutostartEntry(const QString &fileName, const QString &executable, const QString &name);
bool RemoveAutostartEntry(const QString &fileName);
[[nodiscard]] bool AutostartEntryExists(const QString &fileName);

} // namespace shell
