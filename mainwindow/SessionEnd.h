#pragma once

class TDatabasesDM;
namespace vcl {
class TerminationSignals;
}

// Routes the desktop's session end and the termination signals to the main
// window's EndSession (to a plain terminate while there is no main window)
// and installs the signal handlers.
void ConnectSessionEnd(vcl::TerminationSignals &signals);
// The engine takes SIGINT and SIGTERM at its first attachment and then only
// closes its attachments: the handlers are taken back after every diary the
// data module opens.
void RetakeSignalsOnOpen(vcl::TerminationSignals &signals, TDatabasesDM &dm);
