#pragma once

// What the Delete command does with the open entry's records.
enum class EntryDeletion {
    Nothing,          // no stored entry is open
    IntoRecycleBin,   // moved into "Deleted Items"
    ForGood,          // removed with their attachments
    KeepInRecycleBin, // a Cut inside "Deleted Items": left there until pasted
};

struct EntryDeletionDecision
{
    EntryDeletion action = EntryDeletion::Nothing;
    bool ask = false; // show the delete confirmation first
};

// Cut keeps what it takes recoverable: its entries wait in "Deleted Items"
// until a paste removes them, and it never asks.
[[nodiscard]] EntryDeletionDecision DecideEntryDeletion(bool storedEntryOpen, bool fromCut, bool inRecycleBin,
                                                        bool deleteConfirmation);
