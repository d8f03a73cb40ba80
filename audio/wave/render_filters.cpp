/*
 * Gives two banks the same format and bands, then runs them in turn over one interleaved buffer.
 */
#include "audio/wave/render_filters.h"

void CRenderFilters::SetFormat(const WAVEFORMATEX& format) {
    format_ = format;
    left_.SetFormat(format);
    right_.SetFormat(format);
}

void CRenderFilters::LoadBands(const BandParameterBlock& block) {
    block_ = block;
    left_.LoadBands(block);
    right_.LoadBands(block);
}

void CRenderFilters::Process(BYTE* buffer, DWORD bytes) {
    left_.ProcessBuffer(buffer, bytes);
    // With 16-bit samples the right channel starts 16 / 8 = 2 bytes in; mono has none.
    if (format_.nChannels > 1) right_.ProcessBuffer(buffer + format_.wBitsPerSample / 8, bytes);
}
