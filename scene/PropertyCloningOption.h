#pragma once
// The cloning option stored under Property's type: which property kinds a
// cloned frame gets its own copies of (bit 1 << kind), the others shared.

#include "object/CloningOptions.h"

#include <cstdint>

namespace norvo::scene {

class PropertyCO : public core::CloningOptions::Option {
public:
    explicit PropertyCO(std::uint16_t mask = 0, bool owned = true) : Option(owned), mMask(mask) {}

    std::uint16_t getMask() const { return mMask; }
    void setMask(std::uint16_t mask) { mMask = mask; }

private:
    std::uint16_t mMask;
};

} // namespace norvo::scene
