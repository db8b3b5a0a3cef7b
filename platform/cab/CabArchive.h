#pragma once

#include "platform/vcl/Exception.h"

#include <QList>
#include <QString>

namespace cab {

// No old-format diary is larger than its engine's 2 GB file limit; an archive
// item that claims more is refused before anything is written.
inline constexpr quint64 MaxItemBytes = quint64(2) << 30;

// The extension of the one old-format diary a legacy backup holds.
inline constexpr const char *DiaryItemSuffix = ".qlrv";

struct Item
{
    QString name; // as stored in the archive
    quint64 size = 0;
};

enum class Failure {
    Unreadable,  // not a CAB archive, damaged, or part of a multi-archive set
    NotOneDiary, // not exactly one item ending in ".qlrv"
    UnsafeName,  // an item name that is not a plain file name
    TooLarge,    // an item larger than MaxItemBytes
    Extraction,  // the data could not be unpacked or written
};

class Error : public vcl::Exception
{
public:
    Error(Failure failure, const QString &message)
        : vcl::Exception(message)
        , m_failure(failure)
    {}
    [[nodiscard]] Failure failure() const noexcept { return m_failure; }

private:
    Failure m_failure;
};

// The items of an archive in stored order. Throws Error(Unreadable).
[[nodiscard]] QList<Item> ListItems(const QString &archivePath);

// Why an item name cannot be written as a file of its own inside a folder
// (empty when it can): no folder part, no slash or backslash, no "." or
// "..", no drive, no control characters.
[[nodiscard]] QString UnsafeNameReason(const QString &name);

// Refuses (Error) item lists that are not exactly one old-format diary with
// a plain name of an acceptable size; archivePath only names it in the
// messages.
void CheckOldDiaryItems(const QList<Item> &items, const QString &archivePath);

// A private folder (0700) holding one extracted file; the folder and all it
// holds are removed when the object goes.
class Extraction
{
public:
    Extraction() = default;
    Extraction(QString folder, QString file)
        : m_folder(std::move(folder))
        , m_file(std::move(file))
    {}
    Extraction(Extraction &&other) noexcept;
    Extraction &operator=(Extraction &&other) noexcept;
    Extraction(const Extraction &) = delete;
    Extraction &operator=(const Extraction &) = delete;
    ~Extraction();

    [[nodiscard]] const QString &folder() const { return m_folder; }
    [[nodiscard]] const QString &file() const { return m_file; }
    void remove();

private:
    QString m_folder;
    QString m_file;
};

// Lists the archive, checks every item (name and size) and requires exactly
// one item ending in ".qlrv" (letter case ignored); only then makes a fresh
// private folder inside parentFolder (default: "TmpFiles" beside the
// executable) and extracts that item under its own name. Throws Error; on a
// refusal nothing is written and no folder is made.
[[nodiscard]] Extraction ExtractOldDiary(const QString &archivePath, const QString &parentFolder = {});

// Removes the extraction folders that a run which ended without its clean-up
// (killed, crashed) left in parentFolder (default as above); for the start of
// the program, when no extraction of this run can be using them.
void RemoveLeftExtractions(const QString &parentFolder = {});

} // namespace cab
