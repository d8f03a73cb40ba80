// A monitor's end of its DDC lines: an EDID EEPROM that answers while the
// monitor is plugged in.
#pragma once

#include <memory>
#include <vector>

#include "platform/types.h"
#include "sim/i2c/i2c_bus.h"
#include "sim/i2c/i2c_devices.h"

namespace sim::outputs {

class MonitorDdc : public i2c::I2CDevice {
public:
    explicit MonitorDdc(std::vector<BYTE> edid, BYTE address = 0xA0) : address_(address) { Load(std::move(edid)); }

    void Load(std::vector<BYTE> edid) {
        // Only the EEPROM at 0xA0 takes the E-DDC segment pointer.
        if (!edid.empty()) eeprom_ = std::make_unique<i2c::EdidEeprom>(std::move(edid), address_, address_ == 0xA0);
        plugged_ = eeprom_ != nullptr;
    }
    void SetPlugged(bool plugged) { plugged_ = plugged && eeprom_; }
    bool Plugged() const { return plugged_; }

    bool Listens(BYTE address) const override { return plugged_ && eeprom_->Listens(address); }
    bool Select(BYTE address) override { return eeprom_->Select(address); }
    bool Write(BYTE value) override { return eeprom_->Write(value); }
    BYTE Read() override { return eeprom_->Read(); }
    void Stop() override {
        if (eeprom_) eeprom_->Stop();
    }

private:
    BYTE address_;
    std::unique_ptr<i2c::EdidEeprom> eeprom_;
    bool plugged_ = false;
};

}  // namespace sim::outputs
