#pragma once

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QObject>

namespace shell {

// A desktop-wide hot key, grabbed on the X11 root window. Where there is no
// X11 display (Wayland, offscreen) registration reports false.
class GlobalHotkey final
    : public QObject
    , public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    explicit GlobalHotkey(QObject *parent = nullptr);
    ~GlobalHotkey() override;

    [[nodiscard]] static bool isAvailable();

    enum Modifier : unsigned { NoModifier = 0, Ctrl = 1, Alt = 2, Shift = 4 };

    // virtualKey is a Windows key code: 0x30..0x39, 0x41..0x5A, 0x70..0x7B (F1..F12).
    bool registerKey(int id, unsigned modifiers, int virtualKey);
    void unregisterKey(int id);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

Q_SIGNALS:
    void activated(int id);

private:
    struct Grab
    {
        quint8 keycode = 0;
        quint16 modifiers = 0;
    };
    QHash<int, Grab> m_grabs;
};

} // namespace shell
