/*
 * Grabs keys on the X11 root window and reports their presses through the activated signal.
 * registerKey turns a virtual key into a keysym and then into a keycode of the current keyboard
 * map, and stores it with its modifiers in m_grabs under the caller's id. The event filter
 * compares key presses with that table, and unregisterKey releases the grabs. Without
 * QUILLORA_HAVE_XCB nothing is registered and no event is handled.
 */
#include "platform/shell/GlobalHotkey.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <qguiapplication_platform.h>

#ifdef QUILLORA_HAVE_XCB
#include <xcb/xcb.h>
#include <cstdlib>
#endif

namespace shell {

#ifdef QUILLORA_HAVE_XCB
namespace {
// Null without an application object or off X11. The connection belongs to Qt and must not be
// closed here.
xcb_connection_t *connection()
{
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t *c)
{
    const xcb_setup_t *setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    return it.rem ? it.data->root : XCB_NONE;
}

// Letters map to the lower-case keysym, the one a key has without Shift: 0x51 (Q) gives 0x71. F5,
// 0x74, gives 0xFFC2. Unsupported keys give 0.
quint32 keysymFor(int virtualKey)
{
    if (virtualKey >= 0x70 && virtualKey <= 0x7B)
        return 0xFFBE + quint32(virtualKey - 0x70); // XK_F1..XK_F12
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return quint32(virtualKey - 'A' + 'a');
    if (virtualKey >= '0' && virtualKey <= '9')
        return quint32(virtualKey);
    return 0;
}

quint8 keycodeFor(xcb_connection_t *c, quint32 keysym)
{
    const xcb_setup_t *setup = xcb_get_setup(c);
    const quint8 first = setup->min_keycode;
    const quint8 count = quint8(setup->max_keycode - first + 1);
    auto cookie = xcb_get_keyboard_mapping(c, first, count);
    xcb_get_keyboard_mapping_reply_t *reply = xcb_get_keyboard_mapping_reply(c, cookie, nullptr);
    if (!reply)
        return 0;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply);
    const int perCode = reply->keysyms_per_keycode;
    quint8 found = 0;
    // The reply is one flat array with perCode keysyms for each keycode, starting at min_keycode.
    // The first match wins; 0 can mean "not found" because X keycodes start at 8.
    for (int i = 0; i < count && !found; ++i)
        for (int j = 0; j < perCode; ++j)
            if (syms[i * perCode + j] == keysym) {
                found = quint8(first + i);
                break;
            }
    // syms points into the reply, so it is freed only after the search.
    std::free(reply);
    return found;
}

// Caps Lock and Num Lock must not stop the key from matching.
constexpr quint16 LockMasks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// Caps Lock and Num Lock are left out, so they never affect the comparison in the event filter.
constexpr quint16 RelevantMasks = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
} // namespace
#endif

GlobalHotkey::GlobalHotkey(QObject *parent)
    : QObject(parent)
{
    if (isAvailable())
        QCoreApplication::instance()->installNativeEventFilter(this);
}

GlobalHotkey::~GlobalHotkey()
{
    // A copy of the ids, since unregisterKey erases from m_grabs.
    const auto ids = m_grabs.keys();
    for (int id : ids)
        unregisterKey(id);
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool GlobalHotkey::isAvailable()
{
#ifdef QUILLORA_HAVE_XCB
    return QGuiApplication::platformName() == QLatin1String("xcb") && connection();
#else
    return false;
#endif
}

bool GlobalHotkey::registerKey(int id, unsigned modifiers, int virtualKey)
{
#ifdef QUILLORA_HAVE_XCB
    xcb_connection_t *c = isAvailable() ? connection() : nullptr;
    if (!c)
        return false;
    // The id's former key is released first, so a failure below leaves the id without any key.
    unregisterKey(id);
    const quint32 keysym = keysymFor(virtualKey);
    const quint8 keycode = keysym ? keycodeFor(c, keysym) : 0;
    if (!keycode)
        return false;
    quint16 mask = 0;
    if (modifiers & Ctrl)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Alt)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Shift)
        mask |= XCB_MOD_MASK_SHIFT;
    const xcb_window_t root = rootWindow(c);
    bool ok = true;
    // One grab per lock state, since X matches modifiers exactly: Ctrl+Shift is mask 5 and is
    // grabbed as 5, 7, 21 and 23. The checked call waits for the server's answer, which is an
    // error when another client holds the combination.
    for (quint16 lock : LockMasks) {
        auto cookie
            = xcb_grab_key_checked(c, 1, root, quint16(mask | lock), keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t *error = xcb_request_check(c, cookie)) {
            ok = false;
            std::free(error);
        }
    }
    // All four or none: a key that worked only in some lock states would be reported as
    // registered.
    if (!ok) {
        for (quint16 lock : LockMasks)
            xcb_ungrab_key(c, keycode, root, quint16(mask | lock));
        xcb_flush(c);
        return false;
    }
    m_grabs.insert(id, Grab{keycode, mask});
    return true;
#else
    Q_UNUSED(id);
    Q_UNUSED(modifiers);
    Q_UNUSED(virtualKey);
    return false;
#endif
}

void GlobalHotkey::unregisterKey(int id)
{
    auto it = m_grabs.find(id);
    if (it == m_grabs.end())
        return;
#ifdef QUILLORA_HAVE_XCB
    if (xcb_connection_t *c = connection()) {
        const xcb_window_t root = rootWindow(c);
        for (quint16 lock : LockMasks)
            xcb_ungrab_key(c, it->keycode, root, quint16(it->modifiers | lock));
        xcb_flush(c);
    }
#endif
    m_grabs.erase(it);
}

bool GlobalHotkey::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result)
{
    Q_UNUSED(result);
#ifdef QUILLORA_HAVE_XCB
    if (eventType != "xcb_generic_event_t" || m_grabs.isEmpty())
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    // The top bit only marks events sent by another client, so it is masked off before the type is
    // compared.
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS)
        return false;
    auto *key = reinterpret_cast<xcb_key_press_event_t *>(event);
    for (auto it = m_grabs.cbegin(); it != m_grabs.cend(); ++it)
        if (it->keycode == key->detail && it->modifiers == (key->state & RelevantMasks)) {
            // Ctrl with Num Lock on arrives as state 20, and the mask reduces it to 4, the stored
            // value. The loop ends right after the signal because a slot may change m_grabs; true
            // keeps Qt from handling the key press as well.
            Q_EMIT activated(it.key());
            return true;
        }
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
#endif
    return false;
}

} // namespace shell
