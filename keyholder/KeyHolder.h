#pragma once

#include <firebird/Interface.h>

#include <atomic>
#include <memory>

// The key-holder plug-in the engine loads: it takes the database key from the
// client's key callback once and hands it to the database-crypt plug-in.
namespace vantrel {

using Status = Firebird::CheckStatusWrapper;

// The plug-in type of a key holder, as the plug-in manager numbers it.
inline constexpr unsigned TYPE_KEY_HOLDER = Firebird::IPluginManager::TYPE_KEY_HOLDER;
inline constexpr const char *PluginName = "Vantrel";
// A diary password has at most 20 characters, two bytes each.
inline constexpr unsigned KeySize = 40;

class TQzKeyHolder;

// The holder's answer to the crypt plug-in: the held key, whatever is asked.
class TCallbackInterface final : public Firebird::ICryptKeyCallbackImpl<TCallbackInterface, Status>
{
public:
    explicit TCallbackInterface(TQzKeyHolder *owner)
        : holder(owner)
    {}

    unsigned callback(unsigned dataLength, const void *data, unsigned bufferLength, void *buffer) override;

    TQzKeyHolder *holder;
};

class TQzKeyHolder final : public Firebird::IKeyHolderPluginImpl<TQzKeyHolder, Status>
{
public:
    TQzKeyHolder();
    ~TQzKeyHolder() override;
    TQzKeyHolder(const TQzKeyHolder &) = delete;
    TQzKeyHolder &operator=(const TQzKeyHolder &) = delete;

    void addRef() override;
    int release() override;
    void setOwner(Firebird::IReferenceCounted *owner) override;
    Firebird::IReferenceCounted *getOwner() override;
    int keyCallback(Status *status, Firebird::ICryptKeyCallback *callback) override;
    Firebird::ICryptKeyCallback *keyHandle(Status *status, const char *keyName) override;
    FB_BOOLEAN useOnlyOwnKeys(Status *status) override;
    Firebird::ICryptKeyCallback *chainHandle(Status *status) override;

    // Copies at most the held bytes and at most bufferLength; returns the count.
    unsigned getKey(unsigned bufferLength, void *buffer) const;

    [[nodiscard]] int referenceCount() const { return FCounter.load(); }

private:
    std::atomic<int> FCounter = 0;
    Firebird::IReferenceCounted *FOwner = nullptr;
    unsigned char key[KeySize] = {};
    // Written once, before the key is handed on; atomic so that another
    // engine thread sees the bytes complete.
    std::atomic<unsigned> keyLen = 0;
    std::unique_ptr<TCallbackInterface> callbackInterface;
};

class TQzFactory final : public Firebird::IPluginFactoryImpl<TQzFactory, Status>
{
public:
    Firebird::IPluginBase *createPlugin(Status *status, Firebird::IPluginConfig *config) override;
};

class TQzPluginModule final : public Firebird::IPluginModuleImpl<TQzPluginModule, Status>
{
public:
    TQzPluginModule() = default;
    ~TQzPluginModule() override;
    TQzPluginModule(const TQzPluginModule &) = delete;
    TQzPluginModule &operator=(const TQzPluginModule &) = delete;

    void registerMe();
    void doClean() override;
    void threadDetach() override {}

    bool FRegistered = false;
};

// The master interface the engine passed to the entry point.
extern Firebird::IMaster *master;

// The entry's work: keeps the master, registers the module and the factory.
void Register(Firebird::IMaster *engineMaster);

} // namespace vantrel
