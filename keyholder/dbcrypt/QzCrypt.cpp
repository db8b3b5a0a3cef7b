/*
 * Plugs page encryption into the engine: the entry point registers a module and a factory, and the
 * factory makes one CryptPlugin per request. The engine must call setKey first, which asks the key
 * holders for secret bytes and derives the cipher's keys from them. encrypt and decrypt then both
 * go through transform, which refuses to work without a key. Failures are reported through the
 * status object, not by exceptions of this code's own.
 */
#include "keyholder/dbcrypt/PageCipher.h"

#include <firebird/Interface.h>

#include <openssl/crypto.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>

// The database-crypt plug-in "QzCrypt": takes the key from the key holders the
// engine hands it and encrypts pages with PageCipher.
namespace {

using Status = Firebird::CheckStatusWrapper;

constexpr const char *PluginName = "QzCrypt";
// Room for the longest key a holder may hand on.
constexpr unsigned MaxKeyBytes = 64;

Firebird::IMaster *g_master = nullptr;

void fail(Status *status, const std::string &text)
{
    // A status vector is a list of tagged arguments: isc_random is the general error whose message
    // is the string that follows, and isc_arg_end closes the list.
    const ISC_STATUS vector[] = {isc_arg_gds, isc_random, isc_arg_string, ISC_STATUS(text.c_str()), isc_arg_end};
    status->setErrors(vector);
}

class CryptPlugin final : public Firebird::IDbCryptPluginImpl<CryptPlugin, Status>
{
public:
    void addRef() override { ++m_counter; }

    int release() override
    {
        // The result tells only whether the object still exists: 0 after the delete, 1 otherwise,
        // whatever the count.
        if (--m_counter == 0) {
            delete this;
            return 0;
        }
        return 1;
    }

    // Kept as a plain pointer: no reference to the owner is taken here or released later.
    void setOwner(Firebird::IReferenceCounted *owner) override { m_owner = owner; }
    Firebird::IReferenceCounted *getOwner() override { return m_owner; }

    // Asks the holders in order and stops at the first that yields bytes; null entries and holders
    // without a handle are passed over. A null array or a length of 0 ends in the same error as
    // holders that have no key.
    void setKey(Status *status, unsigned length, Firebird::IKeyHolderPlugin **sources, const char *keyName) override
    {
        status->init();
        unsigned char secret[MaxKeyBytes];
        unsigned received = 0;
        for (unsigned i = 0; i < length && received == 0 && sources; ++i) {
            if (!sources[i])
                continue;
            Firebird::ICryptKeyCallback *callback = sources[i]->keyHandle(status, keyName);
            if (status->getState() & Firebird::IStatus::STATE_ERRORS) {
                // Clears this holder's error, so that it does not remain in the status when a
                // later holder supplies the key.
                status->init();
                continue;
            }
            // The callback's answer is its own claim; capping it keeps setKey from reading past
            // secret, so a claim of 100 counts as 64.
            if (callback)
                received = std::min(callback->callback(0, nullptr, sizeof secret, secret), unsigned(sizeof secret));
        }
        if (received == 0) {
            fail(status, "Crypt key not set");
            return;
        }
        std::string error;
        // Keeps two setKey calls from writing the keys of the same cipher at once.
        const std::lock_guard lock(m_mutex);
        if (!m_cipher.setKey(secret, received, error))
            fail(status, error);
        OPENSSL_cleanse(secret, sizeof secret);
    }

    void encrypt(Status *status, unsigned length, const void *from, void *to) override
    {
        transform(status, length, from, to, true);
    }

    void decrypt(Status *status, unsigned length, const void *from, void *to) override
    {
        transform(status, length, from, to, false);
    }

    void setInfo(Status *, Firebird::IDbCryptInfo *) override {}

private:
    void transform(Status *status, unsigned length, const void *from, void *to, bool encrypting)
    {
        status->init();
        // Without this check a page would be transformed with the cipher's initial all-zero keys.
        if (!m_cipher.hasKey()) {
            fail(status, "Crypt key not set");
            return;
        }
        std::string error;
        const bool ok
            = encrypting ? m_cipher.encrypt(from, to, length, error) : m_cipher.decrypt(from, to, length, error);
        if (!ok)
            fail(status, error);
    }

    std::atomic<int> m_counter = 0;
    Firebird::IReferenceCounted *m_owner = nullptr;
    std::mutex m_mutex;
    qzcrypt::PageCipher m_cipher;
};

class Factory final : public Firebird::IPluginFactoryImpl<Factory, Status>
{
public:
    Firebird::IPluginBase *createPlugin(Status *, Firebird::IPluginConfig *) override
    {
        auto *plugin = new CryptPlugin;
        plugin->addRef();
        return plugin;
    }
};

class Module final : public Firebird::IPluginModuleImpl<Module, Status>
{
public:
    ~Module() override
    {
        // The module is a static, so this runs at unload; the manager must not keep a pointer to
        // it. After doClean the flag is false and the manager is left alone.
        if (registered && g_master)
            g_master->getPluginManager()->unregisterModule(this);
    }

    void doClean() override { registered = false; }
    void threadDetach() override {}

    bool registered = false;
};

} // namespace

extern "C" __attribute__((visibility("default"))) void FB_PLUGIN_ENTRY_POINT(Firebird::IMaster *master)
{
    static Module module;
    static Factory factory;
    g_master = master;
    Firebird::IPluginManager *manager = master->getPluginManager();
    // The statics outlive the call, so on a repeated call the flag prevents a second registration
    // of the same module.
    if (!module.registered) {
        manager->registerModule(&module);
        module.registered = true;
    }
    manager->registerPluginFactory(Firebird::IPluginManager::TYPE_DB_CRYPT, PluginName, &factory);
}
