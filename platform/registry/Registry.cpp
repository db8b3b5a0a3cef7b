/*
 * Keeps a tree of named keys and typed values in one JSON file. A change goes through record(),
 * which applies it to the tree in memory and queues it; writePending() later saves the whole tree.
 * currentStore() checks whether the file was replaced and, if so, reloads it and lays the queue
 * over it again. All Registry objects of the process share one Store per file path under
 * storeMutex(), and a lock file orders writes between processes. Queued changes are written by
 * flush(), which opening, closing and destruction also call, by flushAll(), or when the last hold
 * ends.
 */
#include "platform/registry/Registry.h"

#include "platform/vcl/DamagedFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QMutex>
#include <QSaveFile>
#include <QtDebug>
#include <QtEndian>

#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include <sys/stat.h>

namespace reg {

namespace {

constexpr QFile::Permissions kFileMode = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kFolderMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// kind tells which of dword, text and bytes counts. The others keep their defaults, so
// applyChange() can compare all the fields without looking at the kind.
struct Value
{
    QString name;
    ValueKind kind = ValueKind::None;
    int dword = 0;
    QString text;
    QByteArray bytes;
};

// Children are held by value, so adding or removing a key can move its siblings. A Key pointer or
// reference is good only until the tree next changes.
struct Key
{
    QString name;
    QList<Value> values;
    std::vector<Key> keys;
};

// Identifies one version of the store file; every rewrite renames a new file
// into place, so the inode changes even when size and time happen to match.
struct FileStamp
{
    // A stamp with exists false stands for a missing file. It equals the empty stamp that load()
    // sets when there is no file, so a missing file is not read again on each access.
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t mtimeNs = 0;

    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

// One change of this process not yet in the file. Changes are kept as
// steps rather than as a copy of the tree, so that they can be laid again
// over what another process has written meanwhile.
struct Change
{
    enum class Kind { CreateKey, SetValue, DeleteValue, DeleteKey };
    Kind kind = Kind::CreateKey;
    // The key names from the root down. For DeleteKey the last one is the key to remove and the
    // rest lead to its parent.
    QStringList path;
    // DeleteValue uses just the name in it; CreateKey and DeleteKey leave it empty.
    Value value;
};

struct Store
{
    QString path;
    bool loaded = false;
    // The file exists but could not be read or parsed. While this is set and the file is still
    // there, save() refuses to write.
    bool damaged = false;
    // The damaged file of this stamp has been dealt with (kept or reported).
    FileStamp damageSeen;
    FileStamp stamp;
    // The file as last read or written, with the pending changes laid over it.
    Key root;
    // Kept in the order the changes were made, because replaying a set and a delete of the same
    // value the other way round gives another result. save() empties it after a successful write.
    std::vector<Change> pending;
};

FileStamp stampOf(const struct stat &st)
{
    return {true, st.st_dev, st.st_ino, st.st_size,
            std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

// Any failure of stat() gives the empty stamp, the same as for a missing file.
FileStamp stampOf(const QString &path)
{
    struct stat st
    {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return stampOf(st);
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Empty parts are dropped, so a leading, trailing or doubled backslash makes no difference:
// "\A\\B\" gives A and B. An empty path gives no parts, which means the root.
QStringList splitPath(const QString &path)
{
    return path.split(u'\\', Qt::SkipEmptyParts);
}

// A template so that the same search serves const and non-const trees and returns a pointer of the
// matching kind.
template<typename K> K *childKey(K &key, const QString &name)
{
    for (K &child : key.keys) {
        if (sameName(child.name, name))
            return &child;
    }
    return nullptr;
}

// Returns the root itself for an empty path, and null as soon as one part is missing.
template<typename K> K *findKey(K &root, const QStringList &parts)
{
    K *key = &root;
    for (const QString &part : parts) {
        key = childKey(*key, part);
        if (!key)
            return nullptr;
    }
    return key;
}

// Walks down like findKey() but adds each missing key on the way. A key that exists keeps its
// spelling; a new one takes the spelling in the path.
Key &ensureKey(Key &root, const QStringList &parts)
{
    Key *key = &root;
    for (const QString &part : parts) {
        Key *child = childKey(*key, part);
        if (!child) {
            key->keys.push_back(Key{part, {}, {}});
            // Taken after push_back(), which may have moved the elements.
            child = &key->keys.back();
        }
        key = child;
    }
    return *key;
}

// Accepts a null key, so a result of findKey() can be passed on unchecked.
const Value *findValue(const Key *key, const QString &name)
{
    if (!key)
        return nullptr;
    for (const Value &value : key->values) {
        if (sameName(value.name, name))
            return &value;
    }
    return nullptr;
}

// The words written for kind must match those valueFromJson() compares with, or the file would be
// taken for damaged on the next read.
QJsonArray valuesToJson(const Key &key)
{
    QJsonArray values;
    for (const Value &value : key.values) {
        QJsonObject object{{QStringLiteral("name"), value.name}};
        switch (value.kind) {
        case ValueKind::Dword:
            object.insert(QStringLiteral("kind"), QStringLiteral("dword"));
            object.insert(QStringLiteral("data"), value.dword);
            break;
        case ValueKind::String:
            object.insert(QStringLiteral("kind"), QStringLiteral("sz"));
            object.insert(QStringLiteral("data"), value.text);
            break;
        case ValueKind::Binary:
        case ValueKind::None:
            object.insert(QStringLiteral("kind"), QStringLiteral("binary"));
            // JSON strings hold text, so raw bytes go in as base64.
            object.insert(QStringLiteral("data"), QString::fromLatin1(value.bytes.toBase64()));
            break;
        }
        values.append(object);
    }
    return values;
}

QJsonArray keysToJson(const Key &key)
{
    QJsonArray keys;
    for (const Key &child : key.keys) {
        keys.append(QJsonObject{{QStringLiteral("name"), child.name},
                                {QStringLiteral("values"), valuesToJson(child)},
                                {QStringLiteral("keys"), keysToJson(child)}});
    }
    return keys;
}

// The root has no name and is the document itself, so its values and keys stand beside the format
// number. Its values are left out when there are none, which keyContentFromJson() accepts.
QByteArray toJson(const Key &root)
{
    QJsonObject document{{QStringLiteral("format"), 1}};
    if (!root.values.isEmpty())
        document.insert(QStringLiteral("values"), valuesToJson(root));
    document.insert(QStringLiteral("keys"), keysToJson(root));
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

bool valueFromJson(const QJsonValue &json, Value &value)
{
    const QJsonObject object = json.toObject();
    const QJsonValue name = object.value(QStringLiteral("name"));
    const QString kind = object.value(QStringLiteral("kind")).toString();
    const QJsonValue data = object.value(QStringLiteral("data"));
    // Checking this late is harmless, because reading from a JSON value of the wrong type gives an
    // empty default.
    if (!json.isObject() || !name.isString())
        return false;
    value.name = name.toString();
    if (kind == QLatin1String("dword")) {
        // A dword may be written as signed or unsigned, so whole numbers from -2147483648 to
        // 4294967295 are accepted. JSON numbers arrive as double, which holds all of these
        // exactly.
        const double number = data.toDouble(-1.0);
        if (!data.isDouble() || number != std::floor(number) || number < -2147483648.0 || number > 4294967295.0)
            return false;
        value.kind = ValueKind::Dword;
        // Going through 64 bits and then unsigned 32 bits folds the upper half onto the negative
        // numbers: 4294967295 becomes -1, and -1 stays -1.
        value.dword = static_cast<int>(static_cast<std::uint32_t>(static_cast<std::int64_t>(number)));
        return true;
    }
    if (kind == QLatin1String("sz") && data.isString()) {
        value.kind = ValueKind::String;
        value.text = data.toString();
        return true;
    }
    if (kind == QLatin1String("binary") && data.isString()) {
        // By default the decoder skips invalid characters; with this option it fails, so a
        // corrupted value is noticed.
        auto decoded
            = QByteArray::fromBase64Encoding(data.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return false;
        value.kind = ValueKind::Binary;
        value.bytes = *decoded;
        return true;
    }
    return false;
}

// One bad entry at any depth makes the whole store invalid. key may be partly filled by then, so
// the caller has to discard it, as load() does.
bool keyContentFromJson(const QJsonObject &object, Key &key)
{
    const QJsonValue values = object.value(QStringLiteral("values"));
    const QJsonValue keys = object.value(QStringLiteral("keys"));
    if (!(values.isUndefined() || values.isArray()) || !(keys.isUndefined() || keys.isArray()))
        return false;
    for (const QJsonValue &json : values.toArray()) {
        Value value;
        if (!valueFromJson(json, value))
            return false;
        key.values.append(value);
    }
    for (const QJsonValue &json : keys.toArray()) {
        // toObject() on something that is not an object gives an empty one, whose missing name is
        // refused just below.
        const QJsonValue name = json.toObject().value(QStringLiteral("name"));
        if (!name.isString())
            return false;
        Key child{name.toString(), {}, {}};
        if (!keyContentFromJson(json.toObject(), child))
            return false;
        key.keys.push_back(std::move(child));
    }
    return true;
}

bool parseStore(const QByteArray &bytes, Key &root)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    const QJsonObject object = document.object();
    // The format number is checked before the content, so a file of another format counts as
    // damaged and is not half understood.
    return error.error == QJsonParseError::NoError && document.isObject()
        && object.value(QStringLiteral("format")).toInt() == 1 && keyContentFromJson(object, root);
}

// Lays one change over the tree; false when it changed nothing (a deletion of
// what is not there).
bool applyChange(Key &root, const Change &change)
{
    switch (change.kind) {
    case Change::Kind::CreateKey:
        ensureKey(root, change.path);
        return true;
    case Change::Kind::SetValue: {
        // A SetValue creates the keys on its path if they are missing. Replayed after another
        // process has deleted the key, it brings the key back.
        Key &key = ensureKey(root, change.path);
        const auto existing = std::find_if(key.values.begin(), key.values.end(),
                                           [&](const Value &v) { return sameName(v.name, change.value.name); });
        if (existing == key.values.end()) {
            key.values.append(change.value);
        } else if (existing->kind == change.value.kind && existing->dword == change.value.dword
                   && existing->text == change.value.text && existing->bytes == change.value.bytes) {
            // The value it has already: nothing to write.
            return false;
        } else {
            // The first spelling of a name is kept: writing "SIZE" over "Size" changes the data
            // and leaves the name "Size".
            const QString name = existing->name;
            *existing = change.value;
            existing->name = name;
        }
        return true;
    }
    case Change::Kind::DeleteValue: {
        Key *key = findKey(root, change.path);
        // Removes every value whose name matches regardless of case, should the file hold more
        // than one.
        return key && key->values.removeIf([&](const Value &v) { return sameName(v.name, change.value.name); }) > 0;
    }
    case Change::Kind::DeleteKey: {
        QStringList parts = change.path;
        // takeLast() needs at least one part; Registry::deleteKey() refuses an empty path before
        // it gets here.
        const QString name = parts.takeLast();
        Key *parent = findKey(root, parts);
        return parent && std::erase_if(parent->keys, [&](const Key &k) { return sameName(k.name, name); }) > 0;
    }
    }
    return false;
}

// Reads the file and lays this process's changes that are not in it yet over it.
void load(Store &store)
{
    store.loaded = true;
    store.damaged = false;
    store.stamp = {};
    store.root = Key{};
    QFile file(store.path);
    if (file.exists()) {
        struct stat st
        {};
        // The stamp comes from the open file, not from its path. If another process renames a new
        // file into place meanwhile, the stamp still belongs to the bytes read here, and the next
        // comparison notices the new file.
        const bool readable = file.open(QIODevice::ReadOnly) && ::fstat(file.handle(), &st) == 0;
        store.stamp = readable ? stampOf(st) : stampOf(store.path);
        if (!readable || !parseStore(file.readAll(), store.root)) {
            // A failed parse may have filled part of the tree, and that part must not be mixed
            // with the pending changes.
            store.root = Key{};
            store.damaged = true;
        }
    }
    // The result of applyChange() does not matter here: a deletion may find that another process
    // has already done it.
    for (const Change &change : store.pending)
        applyChange(store.root, change);
}

[[noreturn]] void throwWriteError(const QString &path, const QString &reason)
{
    throw RegistryError(QStringLiteral("Cannot write the registry file \"%1\": %2").arg(path, reason));
}

void ensureStoreFolder(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        // The parents get the usual permissions; only the last folder is created with owner-only
        // access.
        QDir().mkpath(QFileInfo(folder).absolutePath());
        // mkdir() also fails when another process has just created the folder, so its existence is
        // checked again before giving up.
        if (!QDir().mkdir(folder, kFolderMode) && !QFileInfo(folder).isDir())
            throwWriteError(path, QStringLiteral("the folder cannot be created"));
    }
}

// The caller holds storeMutex().
void save(Store &store)
{
    const QString &path = store.path;
    ensureStoreFolder(path);
    // A damaged file that could not be moved aside is never written over.
    if (store.damaged && QFileInfo::exists(path))
        throwWriteError(path, QStringLiteral("the damaged file cannot be moved aside"));

    // QSaveFile writes a temporary file and renames it in commit(), so readers see the old or the
    // new content in full. The permissions are set before any data is written.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kFileMode) || file.write(toJson(store.root)) < 0
        || !file.commit())
        throwWriteError(path, file.errorString());
    store.damaged = false;
    // Reached after the commit. If an earlier step throws, the queue stays as it was and a later
    // write can try again.
    store.stamp = stampOf(path);
    store.pending.clear();
}

QMutex &storeMutex()
{
    // Created on first use, so it is ready even for a Registry that is used while other static
    // objects are being set up. A QMutex is not recursive: code that holds it must not call a
    // method that locks it again.
    static QMutex mutex;
    return mutex;
}

// How deep this process holds the lock file; only changed under storeMutex().
int g_lockDepth = 0;

// Another process (a second start, a tool) may change the store at the same
// time: every write holds the lock file beside the store from reading the
// file to renaming the new one into place, so no change of the other is lost.
// Taking it again while it is held (keeping a damaged file while writing)
// costs nothing.
class StoreWriteLock
{
public:
    StoreWriteLock();
    // The destructor of m_lock then releases the lock file if this object was the one that took
    // it.
    ~StoreWriteLock() { --g_lockDepth; }
    StoreWriteLock(const StoreWriteLock &) = delete;
    StoreWriteLock &operator=(const StoreWriteLock &) = delete;

private:
    QLockFile m_lock;
};

void keepDamagedFile(Store &store);

// The caller holds storeMutex(). Reloads when another instance or process
// has replaced the file since it was last read or written; a damaged file is
// moved aside under a name of its own and reported once.
Store &currentStore()
{
    // One Store per path. References into a std::map stay good when entries are added, so the
    // returned Store does not move.
    static std::map<QString, Store> stores;
    const QString path = Registry::storeFilePath();
    // The path is worked out on each call; if it changes, another Store is used and changes queued
    // for the old path stay with that one.
    Store &store = stores[path];
    store.path = path;
    if (!store.loaded || stampOf(path) != store.stamp) {
        load(store);
        // Compared with the stamp last dealt with, so the same damaged file is not handled again
        // on every reload.
        if (store.damaged && store.damageSeen != store.stamp)
            keepDamagedFile(store);
    }
    return store;
}

StoreWriteLock::StoreWriteLock()
    : m_lock(Registry::storeFilePath() + QStringLiteral(".lock"))
{
    // An inner lock leaves its own m_lock untaken, since a second QLockFile on the same path would
    // wait for the first. The count goes up only after success: if the constructor throws, the
    // destructor does not run.
    if (g_lockDepth == 0) {
        const QString path = Registry::storeFilePath();
        ensureStoreFolder(path);
        if (!m_lock.tryLock(10000))
            throwWriteError(path, QStringLiteral("another process keeps it locked"));
    }
    ++g_lockDepth;
}

void keepDamagedFile(Store &store)
{
    // Set before anything can fail, so that a file that cannot be moved is not reported again on
    // each reload.
    store.damageSeen = store.stamp;
    try {
        const StoreWriteLock lock;
        // Replaced meanwhile by a good file of another process: read that one.
        if (stampOf(store.path) != store.stamp) {
            // Makes the next currentStore() read the file again.
            store.loaded = false;
            return;
        }
        // An empty keptAs means that the file was not moved. damaged then stays set, and save()
        // leaves the file alone. After a successful move the new stamp normally says that no file
        // is there, and writing may go on.
        if (!vcl::KeepDamagedFile(store.path).keptAs.isEmpty()) {
            store.damaged = false;
            store.stamp = stampOf(store.path);
        }
    } catch (const RegistryError &) {
        // The lock is held elsewhere for long: the next read tries again.
        store.damageSeen = {};
    }
}

// Held by Registry::holdWrites(): the changes stay pending until the last
// hold ends. Only changed under storeMutex().
int g_holdDepth = 0;

// Writes the changes of this process that are not in the file yet, laid over
// the file as it is now. The caller holds storeMutex().
void writePending()
{
    if (g_holdDepth > 0 || currentStore().pending.empty())
        return;
    // The lock comes before the second call of currentStore(): that call picks up what another
    // process wrote up to this moment, and nobody else using the lock can write between it and the
    // rename in save().
    const StoreWriteLock fileLock;
    save(currentStore());
}

bool record(Change change)
{
    // The change shows in the tree at once, so reads see it before it is in the file. A change
    // without effect is not queued and so causes no write.
    Store &store = currentStore();
    if (!applyChange(store.root, change))
        return false;
    store.pending.push_back(std::move(change));
    return true;
}

QString joinPath(const QStringList &parts)
{
    return u'\\' + parts.join(u'\\');
}

// A leading backslash makes the key absolute. With "\A" open, "B\C" leads to A, B, C, while "\B\C"
// leads to B, C.
QStringList resolvePath(const QString &current, const QString &key)
{
    if (key.startsWith(u'\\'))
        return splitPath(key);
    return splitPath(current) + splitPath(key);
}

const Value *currentValue(const Store &store, const QString &current, const QString &name)
{
    return findValue(findKey(store.root, splitPath(current)), name);
}

// Throws both when the value is missing and when it has another kind. The reference points into
// the store, so the caller has to copy from it before giving up storeMutex().
const Value &typedValue(const Store &store, const QString &current, const QString &name, ValueKind kind)
{
    const Value *value = currentValue(store, current, name);
    if (!value || value->kind != kind)
        throw RegistryError(QStringLiteral("Invalid data type for '%1'").arg(name));
    return *value;
}

void writeValue(const QString &current, Value value)
{
    // An empty path means that no key is open. The open root is "\" and passes this check.
    if (current.isEmpty())
        throw RegistryError(QStringLiteral("Cannot write '%1': no registry key is open.").arg(value.name));
    const QMutexLocker lock(&storeMutex());
    record(Change{Change::Kind::SetValue, splitPath(current), std::move(value)});
}

} // namespace

Registry::Registry() = default;

Registry::~Registry()
{
    // An exception leaving a destructor would end the program, so a failed write is logged
    // instead.
    try {
        flush();
    } catch (const vcl::Exception &e) {
        // The changes stay in the process and go with the next write that succeeds.
        qWarning("%s", qUtf8Printable(e.message()));
    }
}

void Registry::flush()
{
    // Skips the mutex and the look at the file when this object has changed nothing. A write
    // covers the queued changes of all Registry objects, not just this one's.
    if (!m_changed)
        return;
    const QMutexLocker lock(&storeMutex());
    writePending();
    // Also cleared when a hold kept the changes back; they stay queued and releaseWrites() writes
    // them. If writePending() throws, this is not reached and the next flush() tries again.
    m_changed = false;
}

void Registry::flushAll()
{
    const QMutexLocker lock(&storeMutex());
    writePending();
}

void Registry::holdWrites()
{
    const QMutexLocker lock(&storeMutex());
    // Holds are counted, so they can be nested: after two calls it takes two releases before
    // anything is written.
    ++g_holdDepth;
}

void Registry::releaseWrites()
{
    const QMutexLocker lock(&storeMutex());
    // A release without a hold does nothing, so the count cannot go below zero.
    if (g_holdDepth > 0 && --g_holdDepth == 0)
        writePending();
}

bool Registry::openKey(const QString &key, bool canCreate)
{
    // Called before the mutex is taken, because flush() locks it itself and would otherwise wait
    // for its own thread. If it throws, the previous key stays open.
    flush();
    const QMutexLocker lock(&storeMutex());
    const QStringList parts = resolvePath(m_current, key);
    if (!findKey(currentStore().root, parts)) {
        if (!canCreate)
            return false;
        // Only queued here; the key reaches the file with the next flush.
        record(Change{Change::Kind::CreateKey, parts, {}});
        m_changed = true;
    }
    m_current = joinPath(parts);
    return true;
}

void Registry::closeKey()
{
    flush();
    m_current.clear();
}

QString Registry::currentPath() const
{
    // Drops the leading backslash that joinPath() puts in front. It is empty both for the root and
    // when no key is open.
    return m_current.mid(1);
}

bool Registry::keyExists(const QString &key) const
{
    const QMutexLocker lock(&storeMutex());
    return findKey(currentStore().root, resolvePath(m_current, key)) != nullptr;
}

bool Registry::valueExists(const QString &name) const
{
    // None is the answer for a missing value, so asking for the kind also tells whether it exists.
    return valueKind(name) != ValueKind::None;
}

ValueKind Registry::valueKind(const QString &name) const
{
    const QMutexLocker lock(&storeMutex());
    const Value *value = currentValue(currentStore(), m_current, name);
    return value ? value->kind : ValueKind::None;
}

QStringList Registry::getValueNames() const
{
    const QMutexLocker lock(&storeMutex());
    QStringList names;
    // The open key may have been deleted meanwhile, here or by another process; the list is then
    // empty.
    if (const Key *key = findKey(currentStore().root, splitPath(m_current))) {
        for (const Value &value : key->values)
            names.append(value.name);
    }
    return names;
}

QStringList Registry::getKeyNames() const
{
    const QMutexLocker lock(&storeMutex());
    QStringList names;
    if (const Key *key = findKey(currentStore().root, splitPath(m_current))) {
        for (const Key &child : key->keys)
            names.append(child.name);
    }
    return names;
}

int Registry::readInteger(const QString &name) const
{
    const QMutexLocker lock(&storeMutex());
    return typedValue(currentStore(), m_current, name, ValueKind::Dword).dword;
}

bool Registry::readBool(const QString &name) const
{
    return readInteger(name) != 0;
}

QString Registry::readString(const QString &name) const
{
    const QMutexLocker lock(&storeMutex());
    const Store &store = currentStore();
    // Unlike the other read methods this gives an empty string for a missing value. A value of
    // another kind still throws.
    if (!currentValue(store, m_current, name))
        return {};
    return typedValue(store, m_current, name, ValueKind::String).text;
}

QByteArray Registry::readBinaryData(const QString &name) const
{
    const QMutexLocker lock(&storeMutex());
    return typedValue(currentStore(), m_current, name, ValueKind::Binary).bytes;
}

double Registry::readFloat(const QString &name) const
{
    const QByteArray bytes = readBinaryData(name);
    // The store has no kind for floating point, so the length is the one sign that the bytes can
    // be a double.
    if (bytes.size() != sizeof(double))
        throw RegistryError(QStringLiteral("Invalid data type for '%1'").arg(name));
    return std::bit_cast<double>(qFromLittleEndian<quint64>(bytes.constData()));
}

void Registry::writeInteger(const QString &name, int value)
{
    writeValue(m_current, Value{name, ValueKind::Dword, value, {}, {}});
    // Set even if the value was the same as before; flush() then finds nothing queued by this
    // write. It is not set when writeValue() throws.
    m_changed = true;
}

void Registry::writeBool(const QString &name, bool value)
{
    writeInteger(name, value ? 1 : 0);
}

void Registry::writeString(const QString &name, const QString &value)
{
    writeValue(m_current, Value{name, ValueKind::String, 0, value, {}});
    m_changed = true;
}

void Registry::writeBinaryData(const QString &name, const QByteArray &value)
{
    writeValue(m_current, Value{name, ValueKind::Binary, 0, {}, value});
    m_changed = true;
}

void Registry::writeFloat(const QString &name, double value)
{
    // Stored as the 8 bytes of the double, lowest first, whatever the machine's byte order: 1.0 is
    // written as 00 00 00 00 00 00 F0 3F. readFloat() reverses this.
    QByteArray bytes(sizeof(double), Qt::Uninitialized);
    qToLittleEndian(std::bit_cast<quint64>(value), bytes.data());
    writeBinaryData(name, bytes);
}

bool Registry::deleteValue(const QString &name)
{
    const QMutexLocker lock(&storeMutex());
    if (!record(Change{Change::Kind::DeleteValue, splitPath(m_current), Value{name, ValueKind::None, 0, {}, {}}}))
        return false;
    m_changed = true;
    return true;
}

bool Registry::deleteKey(const QString &key)
{
    const QStringList parts = resolvePath(m_current, key);
    // The root cannot be deleted, and applyChange() relies on the path having a last part.
    if (parts.isEmpty())
        return false;
    const QMutexLocker lock(&storeMutex());
    if (!record(Change{Change::Kind::DeleteKey, parts, {}}))
        return false;
    m_changed = true;
    return true;
}

QString Registry::storeFilePath()
{
    // A relative XDG_CONFIG_HOME is ignored like an empty one, as otherwise the store would depend
    // on the current folder. With /home/u as home folder the result is
    // /home/u/.config/Quillora/registry.json.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Quillora/registry.json");
}

} // namespace reg
