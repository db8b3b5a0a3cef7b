#pragma once

#include "platform/vcl/Application.h"

namespace vcl {

// The two ways code around a prompt keeps MessageShowing: plainly (up for the
// prompt, down after it), or guarded where another prompt may already be up
// (down afterwards only when this code raised it).
class PlainMessageShowing final
{
public:
    PlainMessageShowing() { MessageShowing = true; }
    ~PlainMessageShowing() { MessageShowing = false; }
    PlainMessageShowing(const PlainMessageShowing &) = delete;
    PlainMessageShowing &operator=(const PlainMessageShowing &) = delete;
};

class GuardedMessageShowing final
{
public:
    GuardedMessageShowing()
        : m_raised(!MessageShowing)
    {
        MessageShowing = true;
    }
    ~GuardedMessageShowing()
    {
        if (m_raised)
            MessageShowing = false;
    }
    GuardedMessageShowing(const GuardedMessageShowing &) = delete;
    GuardedMessageShowing &operator=(const GuardedMessageShowing &) = delete;

private:
    bool m_raised;
};

} // namespace vcl
