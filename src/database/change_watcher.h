#pragma once

#include <memory>

// Tells a screen that shows the store's state whether anyone else has committed since
// it last asked, so that a screen polled twice a second reloads only when there is
// something new. Asking is cheap and never waits for a writer.
class ChangeWatcher
{
public:
    virtual ~ChangeWatcher() = default;

    // A watcher on the engine's store. Never throws: a store that cannot be watched
    // gives a watcher that reports no changes (the screen's own safety reload remains).
    static std::unique_ptr<ChangeWatcher> create();

    // True when another connection committed a change since the previous poll (or since
    // the watcher was made). Non-blocking.
    virtual bool poll() = 0;
};
