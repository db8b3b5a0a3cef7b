/*
 * Holds the single set of screen hooks, built on first use.
 */
#include "database/DatabaseUi.h"

TDatabaseUi &DatabaseUi()
{
    static TDatabaseUi ui;
    return ui;
}
