/*
 * Opens CAB archives through libmspack, lists their items and unpacks a single diary file into a
 * new private folder. An Archive object owns the decompressor and the open cabinet, and libmspack
 * calls back into a table of POSIX functions for its reading and writing. The item list is checked
 * for names, sizes and count before a folder is made, so a refused archive leaves nothing on disk.
 * The unpacked file belongs to an Extraction, which deletes the folder when it is destroyed or
 * replaced; a separate sweep deletes folders that outlived theirs. Failures are thrown as Error
 * with a Failure kind.
 */
#include "platform/cab/CabArchive.h"

#include "platform/vcl/ProgramDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mspack.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace cab {
namespace {

// libmspack reads and writes through this table: archives are opened read
// only, outputs are created new (never over an existing file or through a
// link), readable by their owner alone, and never grow past the size the
// archive gave for the item.
struct FileSystem : mspack_system
{
    // Zero until Archive::extract sets it, so until then a write of even one byte is refused.
    quint64 writeLimit = 0;
    // The latest message from libmspack replaces the one before; describe() appends it to the
    // error text.
    QString lastMessage;
};

// The real object behind libmspack's opaque mspack_file pointer: openFile allocates it and
// closeFile deletes it. It points back to the FileSystem so that callbacks given only a file can
// reach the limit and the message.
struct PosixFile
{
    FileSystem *system = nullptr;
    int fd = -1;
    quint64 written = 0;
};

PosixFile *asFile(mspack_file *file)
{
    return reinterpret_cast<PosixFile *>(file);
}

mspack_file *openFile(mspack_system *self, const char *name, int mode)
{
    // O_CLOEXEC keeps the descriptor from leaking into programs this process starts.
    int flags = O_CLOEXEC;
    switch (mode) {
    case MSPACK_SYS_OPEN_READ:
        flags |= O_RDONLY;
        break;
    case MSPACK_SYS_OPEN_WRITE:
        flags |= O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
        break;
    default:
        return nullptr; // the decompressor neither updates nor appends
    }
    const int fd = ::open(name, flags, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return nullptr;
    auto *file = new PosixFile;
    file->system = static_cast<FileSystem *>(self);
    file->fd = fd;
    return reinterpret_cast<mspack_file *>(file);
}

void closeFile(mspack_file *file)
{
    PosixFile *f = asFile(file);
    if (!f)
        return;
    ::close(f->fd);
    delete f;
}

// Returns the bytes read, 0 at the end of the file and -1 on failure. A read interrupted by a
// signal is repeated, since it would otherwise look like a broken archive.
int readFile(mspack_file *file, void *buffer, int bytes)
{
    PosixFile *f = asFile(file);
    if (!f || bytes < 0)
        return -1;
    ssize_t got;
    do
        got = ::read(f->fd, buffer, size_t(bytes));
    while (got < 0 && errno == EINTR);
    return int(got);
}

int writeFile(mspack_file *file, void *buffer, int bytes)
{
    PosixFile *f = asFile(file);
    // The whole block is refused before any of it is written. With a limit of 1000 and 900 bytes
    // written, a block of 200 makes 1100 and fails, while one of 100 just fits.
    if (!f || bytes < 0 || f->written + quint64(bytes) > f->system->writeLimit)
        return -1;
    const char *data = static_cast<const char *>(buffer);
    int done = 0;
    // write() may accept only part of the block, so the rest is offered again from data + done. An
    // error after some progress returns the short count, and -1 is returned only if nothing was
    // written.
    while (done < bytes) {
        const ssize_t put = ::write(f->fd, data + done, size_t(bytes - done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return done > 0 ? done : -1;
        done += int(put);
    }
    f->written += quint64(done);
    return done;
}

int seekFile(mspack_file *file, off_t offset, int mode)
{
    PosixFile *f = asFile(file);
    if (!f)
        return -1;
    int whence = SEEK_SET;
    if (mode == MSPACK_SYS_SEEK_CUR)
        whence = SEEK_CUR;
    else if (mode == MSPACK_SYS_SEEK_END)
        whence = SEEK_END;
    // lseek returns the new position, which may not fit an int, so only success (0) or failure
    // (-1) is passed on.
    return ::lseek(f->fd, offset, whence) < 0 ? -1 : 0;
}

off_t tellFile(mspack_file *file)
{
    PosixFile *f = asFile(file);
    return f ? ::lseek(f->fd, 0, SEEK_CUR) : off_t(-1);
}

void message(mspack_file *file, const char *format, ...)
{
    PosixFile *f = asFile(file);
    if (!f)
        return;
    // vsnprintf cuts longer messages to 511 bytes and the closing zero.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    f->system->lastMessage = QString::fromUtf8(text);
}

void *allocate(mspack_system *, size_t bytes)
{
    return std::malloc(bytes);
}
void release(void *pointer)
{
    std::free(pointer);
}
// libmspack passes the source first, the reverse of memmove's order.
void copyBytes(void *from, void *to, size_t bytes)
{
    std::memmove(to, from, bytes);
}

// One decompressor over the file system above, with the archive it opened.
class Archive
{
public:
    // Throws Error if the archive cannot be used. The destructor does not run for an object whose
    // constructor threw, so each throw after the decompressor exists must first release it here.
    explicit Archive(const QString &path)
        : m_path(path)
        , m_encodedPath(QFile::encodeName(path))
    {
        // Checks that the library and this program agree on the size of off_t; a mismatch would
        // garble the arguments of the seek and tell callbacks.
        int selftest = MSPACK_ERR_OK;
        MSPACK_SYS_SELFTEST(selftest);
        if (selftest != MSPACK_ERR_OK)
            throw Error(Failure::Unreadable, QStringLiteral("The CAB library does not match this program."));
        m_system.open = openFile;
        m_system.close = closeFile;
        m_system.read = readFile;
        m_system.write = writeFile;
        m_system.seek = seekFile;
        m_system.tell = tellFile;
        m_system.message = message;
        m_system.alloc = allocate;
        m_system.free = release;
        m_system.copy = copyBytes;
        m_system.null_ptr = nullptr;
        m_decompressor = mspack_create_cab_decompressor(&m_system);
        if (!m_decompressor)
            throw Error(Failure::Unreadable, QStringLiteral("Not enough memory to read %1.").arg(path));
        // Opening a directory read only succeeds on POSIX and fails only at the first read, so it
        // is caught here with a clearer message.
        if (!QFileInfo(path).isFile()) {
            mspack_destroy_cab_decompressor(m_decompressor);
            throw Error(Failure::Unreadable, QStringLiteral("The archive %1 is not a file.").arg(path));
        }
        m_cabinet = m_decompressor->open(m_decompressor, m_encodedPath.constData());
        if (!m_cabinet) {
            // The error code lives in the decompressor, so it must be read before that is
            // destroyed.
            const int error = m_decompressor->last_error(m_decompressor);
            mspack_destroy_cab_decompressor(m_decompressor);
            throw Error(Failure::Unreadable, describe(error, {}));
        }
        if (m_cabinet->flags & (MSCAB_HDR_PREVCAB | MSCAB_HDR_NEXTCAB)) {
            close();
            throw Error(
                Failure::Unreadable,
                QStringLiteral("The archive %1 is one part of a set of archives and cannot be used alone.").arg(path));
        }
    }
    ~Archive() { close(); }
    Archive(const Archive &) = delete;
    Archive &operator=(const Archive &) = delete;

    mscabd_cabinet *cabinet() const { return m_cabinet; }

    // Unpacks one item of this archive to a path that must not exist yet. On failure a partly
    // written target may remain; the caller removes it.
    void extract(mscabd_file *item, const QString &target)
    {
        // Must be set before the decompressor runs, because writeFile compares against it during
        // the extraction.
        m_system.writeLimit = item->length;
        // Otherwise a message left from opening the archive could be appended to this item's
        // error.
        m_system.lastMessage.clear();
        const QByteArray name = QFile::encodeName(target);
        const int error = m_decompressor->extract(m_decompressor, item, name.constData());
        if (error != MSPACK_ERR_OK)
            throw Error(Failure::Extraction, describe(error, target));
    }

private:
    // The cabinet goes first, since closing it needs the decompressor. Both pointers end up null,
    // so a repeated call does nothing.
    void close()
    {
        if (m_cabinet)
            m_decompressor->close(m_decompressor, m_cabinet);
        m_cabinet = nullptr;
        if (m_decompressor)
            mspack_destroy_cab_decompressor(m_decompressor);
        m_decompressor = nullptr;
    }

    // Turns a libmspack code into a text for the user. An empty target means the archive was being
    // opened, which decides the wording for MSPACK_ERR_OPEN.
    QString describe(int error, const QString &target) const
    {
        QString text;
        switch (error) {
        case MSPACK_ERR_OPEN:
            text = target.isEmpty() ? QStringLiteral("Cannot open the archive %1.").arg(m_path)
                                    : QStringLiteral("Cannot create %1.").arg(target);
            break;
        case MSPACK_ERR_SIGNATURE:
            text = QStringLiteral("%1 is not a CAB archive.").arg(m_path);
            break;
        case MSPACK_ERR_READ:
        case MSPACK_ERR_SEEK:
            text = QStringLiteral("The archive %1 is truncated or cannot be read.").arg(m_path);
            break;
        case MSPACK_ERR_DATAFORMAT:
            text = QStringLiteral("The archive %1 is damaged: its structure is invalid.").arg(m_path);
            break;
        case MSPACK_ERR_CHECKSUM:
            text = QStringLiteral("The archive %1 is damaged: a checksum does not match.").arg(m_path);
            break;
        case MSPACK_ERR_DECRUNCH:
            text = QStringLiteral("The archive %1 is damaged: its packed data cannot be unpacked.").arg(m_path);
            break;
        case MSPACK_ERR_WRITE:
            text = QStringLiteral("Cannot write %1.").arg(target);
            break;
        case MSPACK_ERR_NOMEMORY:
            text = QStringLiteral("Not enough memory to unpack %1.").arg(m_path);
            break;
        default:
            text = QStringLiteral("Cannot read the archive %1 (error %2).").arg(m_path).arg(error);
            break;
        }
        if (!m_system.lastMessage.isEmpty())
            text += QLatin1Char('\n') + m_system.lastMessage;
        return text;
    }

    QString m_path;
    // The decompressor keeps this pointer and opens the archive again by it.
    QByteArray m_encodedPath;
    // The decompressor keeps a pointer to this member, so it must stay at one address while the
    // decompressor lives; copying is deleted for that reason too.
    FileSystem m_system{};
    mscab_decompressor *m_decompressor = nullptr;
    mscabd_cabinet *m_cabinet = nullptr;
};

// Bytes that are not valid UTF-8 become the replacement character, which UnsafeNameReason refuses.
QString itemName(const mscabd_file *item)
{
    return QString::fromUtf8(item->filename);
}

// The extraction folders are named "restore-" and six characters of mkdtemp.
const QString FolderPrefix = QStringLiteral("restore-");
// Must match the number of X's in makePrivateFolder, or RemoveLeftExtractions would skip the
// folders made there.
constexpr qsizetype FolderSuffixLength = 6;

QString makePrivateFolder(const QString &parent)
{
    if (!QDir().mkpath(parent))
        throw Error(Failure::Extraction, QStringLiteral("Cannot create the folder %1.").arg(parent));
    // mkdtemp writes the chosen name over the X's in this buffer, so afterwards the pattern holds
    // the path of the new folder.
    QByteArray pattern = QFile::encodeName(parent + QLatin1Char('/') + FolderPrefix + QStringLiteral("XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        throw Error(Failure::Extraction,
                    QStringLiteral("Cannot create a private folder in %1: %2.")
                        .arg(parent, QString::fromLocal8Bit(std::strerror(errno))));
    ::chmod(pattern.constData(), S_IRWXU);
    return QFile::decodeName(pattern);
}

// Copies names and sizes out of libmspack's linked list, so the result stays valid after the
// archive is closed.
QList<Item> itemsOf(const Archive &archive)
{
    QList<Item> items;
    for (const mscabd_file *f = archive.cabinet()->files; f; f = f->next)
        items.append(Item{itemName(f), f->length});
    return items;
}

} // namespace

QList<Item> ListItems(const QString &archivePath)
{
    return itemsOf(Archive(archivePath));
}

// Returns a phrase that completes "holds the item ... with", or an empty string if there is no
// objection. The name must be a plain file name, because ExtractOldDiary appends it to the folder
// path.
QString UnsafeNameReason(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("an empty name");
    // Only the exact names are refused: "..old" passes here, and "../old" is caught by the
    // separator test below.
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("a name that denotes a folder");
    // A backslash is an ordinary character on POSIX, but it separates folders in CAB names.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QStringLiteral("a folder part or an absolute path");
    if (name.contains(QLatin1Char(':')))
        return QStringLiteral("a drive or stream name");
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QChar::ReplacementCharacter)
            return QStringLiteral("a control character or an unreadable character");
    }
    return {};
}

// Emptying the source leaves its destructor nothing to delete, so one object at a time owns the
// folder.
Extraction::Extraction(Extraction &&other) noexcept
    : m_folder(std::exchange(other.m_folder, {}))
    , m_file(std::exchange(other.m_file, {}))
{}

Extraction &Extraction::operator=(Extraction &&other) noexcept
{
    // Without this test a self-assignment would delete the folder it is meant to keep.
    if (this != &other) {
        remove();
        m_folder = std::exchange(other.m_folder, {});
        m_file = std::exchange(other.m_file, {});
    }
    return *this;
}

Extraction::~Extraction()
{
    remove();
}

void Extraction::remove()
{
    // QDir treats an empty path as the current directory, so without this test a moved-from object
    // would delete that directory's contents.
    if (!m_folder.isEmpty())
        QDir(m_folder).removeRecursively();
    m_folder.clear();
    m_file.clear();
}

// Throws at the first objection, and name and size objections come before the count. An item of
// exactly MaxItemBytes passes.
void CheckOldDiaryItems(const QList<Item> &items, const QString &archivePath)
{
    int diaries = 0;
    for (const Item &item : items) {
        const QString reason = UnsafeNameReason(item.name);
        if (!reason.isEmpty())
            throw Error(Failure::UnsafeName,
                        QStringLiteral("The archive %1 holds the item \"%2\" with %3; nothing was extracted.")
                            .arg(archivePath, item.name, reason));
        if (item.size > MaxItemBytes)
            throw Error(Failure::TooLarge,
                        QStringLiteral("The item \"%1\" of the archive %2 is larger than %3 bytes; nothing was "
                                       "extracted.")
                            .arg(item.name, archivePath)
                            .arg(MaxItemBytes));
        if (item.name.endsWith(QLatin1String(DiaryItemSuffix), Qt::CaseInsensitive))
            ++diaries;
    }
    // A diary beside any other item is refused as well: two items with one diary fail on the size.
    // An empty archive fails too.
    if (items.size() != 1 || diaries != 1)
        throw Error(Failure::NotOneDiary,
                    QStringLiteral("The archive %1 does not hold exactly one diary file (\"*%2\").")
                        .arg(archivePath, QLatin1String(DiaryItemSuffix)));
}

Extraction ExtractOldDiary(const QString &archivePath, const QString &parentFolder)
{
    Archive archive(archivePath);
    CheckOldDiaryItems(itemsOf(archive), archivePath);

    // The check above proved there is exactly one item, so the head of the list is the diary.
    mscabd_file *diary = archive.cabinet()->files;
    const QString parent = parentFolder.isEmpty() ? vcl::TmpFilesFolder() : parentFolder;
    const QString folder = makePrivateFolder(parent);
    // Takes ownership of the folder before unpacking, so if extract throws, the folder goes
    // together with any partial file.
    Extraction result(folder, folder + QLatin1Char('/') + itemName(diary));
    archive.extract(diary, result.file());
    return result;
}

// Cannot tell a leftover from a folder still in use, so call it while no Extraction under this
// parent is alive. A parent that does not exist gives an empty list and nothing happens.
void RemoveLeftExtractions(const QString &parentFolder)
{
    const QString parent = parentFolder.isEmpty() ? vcl::ProgramPath(QStringLiteral("TmpFiles")) : parentFolder;
    const QStringList names = QDir(parent).entryList({FolderPrefix + QStringLiteral("*")},
                                                     QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        // "restore-" has 8 characters, so only names of 14 are taken; "restore-old" with 11 stays.
        if (name.size() != FolderPrefix.size() + FolderSuffixLength)
            continue;
        // lstat below describes a symbolic link itself rather than its target, so a link with a
        // matching name is skipped.
        const QString folder = parent + QLatin1Char('/') + name;
        struct stat info
        {};
        // Only a real folder of this user, as mkdtemp made it.
        if (::lstat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode)
            || info.st_uid != ::getuid())
            continue;
        QDir(folder).removeRecursively();
    }
}

} // namespace cab
