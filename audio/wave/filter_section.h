// What every render filter section shares: its copy of the stream format and
// the recompute-needed mark. Coefficients follow the sample rate, so they are
// recomputed (and the section's state cleared) whenever the format or a
// parameter changes, but only for a rate the hardware can run.
#pragma once

#include "platform/mmsystem.h"

class CFilterSection {
public:
    CFilterSection() = default;
    CFilterSection(const CFilterSection&) = delete;
    CFilterSection& operator=(const CFilterSection&) = delete;

    void SetFormat(const WAVEFORMATEX& format) {
        format_ = format;
        MarkForRecompute();
    }

protected:
    ~CFilterSection() = default;

    // Marks the section and recomputes at once when the rate allows it; an
    // out-of-range rate keeps the old coefficients and the mark.
    void MarkForRecompute() {
        recompute_ = true;
        const DWORD fs = format_.nSamplesPerSec;
        if (fs < 1 || fs > 192000) return;
        Recompute(static_cast<double>(fs));
        recompute_ = false;
    }

    // Sets the coefficients for sample rate fs and clears the state.
    virtual void Recompute(double fs) = 0;

    // Coefficients are kept as 32-bit floats; a value beyond their range
    // becomes an infinity of its sign rather than an undefined narrowing.
    static float Narrow(double value);

private:
    WAVEFORMATEX format_{};
    bool recompute_ = true;
};
