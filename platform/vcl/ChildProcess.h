#pragma once

#include <QString>
#include <QStringList>

namespace vcl {

// Marks every descriptor above standard error close-on-exec. The database
// engine opens a diary without that flag; a child (a viewer, the desktop's
// opener) that inherited the descriptor would hold the diary's lock for as
// long as it lives, and the program could not open that diary again.
void KeepDescriptorsFromChildren();

// Starts `program` detached, without the program's descriptors.
bool StartDetached(const QString &program, const QStringList &arguments);

} // namespace vcl
