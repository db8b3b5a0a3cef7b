/*
 * Passes the engine's master interface to Register when the library is loaded.
 */
#include "keyholder/KeyHolder.h"

extern "C" __attribute__((visibility("default"))) void FB_PLUGIN_ENTRY_POINT(Firebird::IMaster *master)
{
    vantrel::Register(master);
}
