// Escapes as another process sends them: the driver loaded by name on a
// simulated board with an analog monitor, started as the graphics subsystem
// starts it, and ExtEscape on a "DISPLAY" device context. The buffers can sit
// against an inaccessible page, so that a handler that reads or writes one
// byte past what the escape names faults at once.
#pragma once

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "driver/core/escape.h"
#include "driver/display/tests/edid_fixture.h"
#include "platform/gdi/gdi.h"
#include "platform/registry.h"
#include "sim/board.h"
#include "sim/outputs/crt_monitor.h"
#include "sim/scanout/scanout.h"

namespace escape_test {

constexpr const char16_t* kDriverKey = u"Drivers\\Display\\Tamber";
constexpr const char16_t* kGammaKey = u"Drivers\\Display\\Tamber\\Gamma";
// The monitor's DDC port is the one the register and I2C escapes reach.
constexpr BYTE kMonitorPort = 0x31;
constexpr BYTE kEdidAddress = 0xA0;

// A monitor's EDID 1.3 whose bytes 35-125 are all distinct from a fill.
inline std::vector<BYTE> MonitorEdid() {
    edid_fixture::EdidImage image;
    image.Set(8, {0x10, 0xAC, 0x34, 0x12});                 // maker and product
    image.Set(24, {0x0A});                                  // the first detailed timing is preferred
    image.Set(35, {0x21, 0x08, 0x00});                      // established timings
    image.Put(54, edid_fixture::EdidImage::Timing(65000, 1024, 320, 768, 38));
    image.Descriptor(72, 0xFC, {'E', 's', 'c', 'a', 'p', 'e', ' ', 't', 'e', 's', 't', '\n'});
    return image.Bytes();
}

inline void SetDriverDword(const char16_t* name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kDriverKey, 0, nullptr, 0, 0, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

// A DWORD of a key under HKEY_LOCAL_MACHINE; false when it is not there.
inline bool ReadDword(const char16_t* keyName, const char16_t* name, DWORD* value) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyName, 0, 0, &key) != ERROR_SUCCESS) return false;
    DWORD type = 0;
    DWORD size = sizeof *value;
    const bool found = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
                           ERROR_SUCCESS &&
                       type == REG_DWORD;
    RegCloseKey(key);
    return found;
}

struct BoardSetup {
    WORD chipId = 0x3371;
    bool monitor = true;
    DWORD modeRow = 0;   // DisplayModeNum: 0 is 640x480 at 16 bpp
    ULONG monitors = 1;
};

class EscapeBoard {
public:
    explicit EscapeBoard(BoardSetup setup = {})
        : board_(std::make_unique<sim::Board>(sim::BoardConfig{.chipId = setup.chipId})) {
        board_->Install();
        if (setup.monitor) monitor_ = &board_->Attach<sim::outputs::CrtMonitor>(*board_, kMonitorPort, MonitorEdid());
        SetDriverDword(u"DisplayModeNum", setup.modeRow);
        started_ = gdi::StartDisplay(u"Orvasta.dll", setup.monitors, 0);
        EXPECT_TRUE(started_);
        dc_ = CreateDC(u"DISPLAY", nullptr, nullptr, nullptr);
        EXPECT_NE(dc_, nullptr);
        if (setup.monitors > 1) {
            secondDc_ = CreateDC(u"DISPLAY", u"DISPLAY2", nullptr, nullptr);
            EXPECT_NE(secondDc_, nullptr);
        }
    }
    ~EscapeBoard() {
        if (secondDc_) DeleteDC(secondDc_);
        if (dc_) DeleteDC(dc_);
    }
    EscapeBoard(const EscapeBoard&) = delete;
    EscapeBoard& operator=(const EscapeBoard&) = delete;

    bool Ready() const { return started_ && dc_; }
    HDC Dc() const { return dc_; }
    HDC SecondDc() const { return secondDc_; }
    sim::Board& Board() { return *board_; }
    sim::outputs::CrtMonitor* Monitor() { return monitor_; }
    sim::scanout::PipePicture Picture(unsigned pipe = 0) {
        return board_->Find<sim::scanout::Scanout>()->Pipe(pipe);
    }

    int Escape(ULONG code, const void* in, ULONG inSize, void* out, ULONG outSize, HDC dc = nullptr) {
        return ExtEscape(dc ? dc : dc_, static_cast<int>(code), static_cast<int>(inSize),
                         static_cast<LPCSTR>(in), static_cast<int>(outSize), static_cast<LPSTR>(out));
    }
    // Input words in a vector, answer words out.
    int Escape(ULONG code, const std::vector<DWORD>& in, std::vector<DWORD>* out = nullptr) {
        return Escape(code, in.data(), static_cast<ULONG>(in.size() * sizeof(DWORD)), out ? out->data() : nullptr,
                      out ? static_cast<ULONG>(out->size() * sizeof(DWORD)) : 0);
    }

private:
    std::unique_ptr<sim::Board> board_;
    sim::outputs::CrtMonitor* monitor_ = nullptr;
    bool started_ = false;
    HDC dc_ = nullptr;
    HDC secondDc_ = nullptr;
};

// `size` bytes whose last one is followed by an inaccessible page; filled
// with a pattern so a test sees whether anything inside was written. Size 0
// gives a pointer right at the guard page.
class GuardedBuffer {
public:
    static constexpr BYTE kFill = 0xA5;

    explicit GuardedBuffer(size_t size) : size_(size) {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        pages_ = (size + page - 1) / page * page + page;
        base_ = static_cast<BYTE*>(mmap(nullptr, pages_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        EXPECT_NE(base_, MAP_FAILED);
        EXPECT_EQ(mprotect(base_ + pages_ - page, page, PROT_NONE), 0);
        data_ = base_ + pages_ - page - size;
        std::memset(data_, kFill, size);
    }
    GuardedBuffer(std::initializer_list<DWORD> words, size_t size) : GuardedBuffer(size) {
        size_t at = 0;
        for (DWORD w : words) {
            for (size_t b = 0; b < sizeof w && at < size; ++b) data_[at++] = static_cast<BYTE>(w >> (8 * b));
        }
    }
    ~GuardedBuffer() { munmap(base_, pages_); }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    BYTE* Data() { return data_; }
    size_t Size() const { return size_; }
    std::vector<BYTE> Bytes() const { return {data_, data_ + size_}; }
    bool AllFill() const {
        for (size_t i = 0; i < size_; ++i)
            if (data_[i] != kFill) return false;
        return true;
    }
    DWORD Word(size_t index) const {
        DWORD w = 0;
        std::memcpy(&w, data_ + index * sizeof w, sizeof w);
        return w;
    }

private:
    size_t size_;
    size_t pages_ = 0;
    BYTE* base_ = nullptr;
    BYTE* data_ = nullptr;
};

}  // namespace escape_test
