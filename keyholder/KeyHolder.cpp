/*
 * Takes the database key from a client callback once, keeps it in a reference-counted holder and
 * serves copies of it. Register publishes the module and the factory; the factory makes holders,
 * keyCallback fills one, and the handle from keyHandle or chainHandle reads it back through
 * getKey. That handle points back at its holder, so it is valid only until the last release.
 */
#include "keyholder/KeyHolder.h"

#include <algorithm>
#include <cstring>
#include <string.h>

namespace vantrel {

Firebird::IMaster *master = nullptr;

unsigned TCallbackInterface::callback(unsigned, const void *, unsigned bufferLength, void *buffer)
{
    return holder->getKey(bufferLength, buffer);
}

TQzKeyHolder::TQzKeyHolder()
    : callbackInterface(std::make_unique<TCallbackInterface>(this))
{}

TQzKeyHolder::~TQzKeyHolder()
{
    // Unlike a plain memset just before the object dies, this wipe is not optimised away.
    explicit_bzero(key, sizeof key);
}

void TQzKeyHolder::addRef()
{
    ++FCounter;
}

int TQzKeyHolder::release()
{
    if (--FCounter == 0) {
        delete this;
        return 0;
    }
    return 1;
}

void TQzKeyHolder::setOwner(Firebird::IReferenceCounted *owner)
{
    FOwner = owner;
}

Firebird::IReferenceCounted *TQzKeyHolder::getOwner()
{
    return FOwner;
}

// Returns 1 once a key is held, without looking at callback; 0 leaves the holder empty, so a later
// call can still fill it.
int TQzKeyHolder::keyCallback(Status *status, Firebird::ICryptKeyCallback *callback)
{
    status->init();
    if (keyLen.load() != 0)
        return 1;
    if (!callback)
        return 0;
    // A callback that claims more than the buffer it was offered must not
    // make the holder read past its key.
    const unsigned received = callback->callback(0, nullptr, KeySize, key);
    // Stored after the key bytes, because getKey goes by this length: a claim of 1000 becomes 40,
    // a claim of 4 stays 4.
    keyLen.store(std::min(received, KeySize));
    return keyLen.load() != 0 ? 1 : 0;
}

Firebird::ICryptKeyCallback *TQzKeyHolder::keyHandle(Status *, const char *)
{
    return callbackInterface.get();
}

FB_BOOLEAN TQzKeyHolder::useOnlyOwnKeys(Status *)
{
    // Otherwise the engine lets an attachment without the key in while a
    // keyed one has the database open.
    return FB_TRUE;
}

Firebird::ICryptKeyCallback *TQzKeyHolder::chainHandle(Status *)
{
    return callbackInterface.get();
}

unsigned TQzKeyHolder::getKey(unsigned bufferLength, void *buffer) const
{
    const unsigned count = std::min(keyLen.load(), bufferLength);
    if (count != 0)
        std::memcpy(buffer, key, count);
    return count;
}

Firebird::IPluginBase *TQzFactory::createPlugin(Status *, Firebird::IPluginConfig *)
{
    auto *holder = new TQzKeyHolder;
    // The count starts at 0, so this gives the caller the one reference whose release deletes the
    // holder.
    holder->addRef();
    return holder;
}

TQzPluginModule::~TQzPluginModule()
{
    if (FRegistered && master) {
        master->getPluginManager()->unregisterModule(this);
        doClean();
    }
}

void TQzPluginModule::registerMe()
{
    if (FRegistered)
        return;
    master->getPluginManager()->registerModule(this);
    FRegistered = true;
}

void TQzPluginModule::doClean()
{
    FRegistered = false;
}

void Register(Firebird::IMaster *engineMaster)
{
    // Both live until the library is unloaded.
    static TQzPluginModule module;
    static TQzFactory factory;
    master = engineMaster;
    Firebird::IPluginManager *manager = master->getPluginManager();
    module.registerMe();
    manager->registerPluginFactory(TYPE_KEY_HOLDER, PluginName, &factory);
}

} // namespace vantrel
