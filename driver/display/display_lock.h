// The display-engine lock: one driver-wide recursive lock held by every output
// switch, detection request, output set-up, mode set, power call and output
// poll pass, so that a poll pass never runs against a switch on another thread
// and the records, the output globals and the display registers are only
// changed by one of them at a time. It is taken before the I2C lock, never
// while holding it.
#pragma once

class DisplayEngineLock {
public:
    DisplayEngineLock();
    ~DisplayEngineLock();
    DisplayEngineLock(const DisplayEngineLock&) = delete;
    DisplayEngineLock& operator=(const DisplayEngineLock&) = delete;
};

// The try form, for a thread that must not wait on the lock: a holder may be
// waiting for that thread's end. Holds the lock for its lifetime when it got it.
class DisplayEngineTryLock {
public:
    DisplayEngineTryLock();
    ~DisplayEngineTryLock();
    bool Acquired() const { return acquired_; }
    DisplayEngineTryLock(const DisplayEngineTryLock&) = delete;
    DisplayEngineTryLock& operator=(const DisplayEngineTryLock&) = delete;

private:
    bool acquired_;
};
