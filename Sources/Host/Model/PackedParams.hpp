// An element's parameters packed into one block, as its memo is built from them: names, types,
// sizes and values one after the other. The add-on reads the memo of every Arealist each time a
// zone joins a TOP; from scattered parameter records that was a cache miss for nearly every field,
// from one block it is a read from front to back.
#pragma once

#include <memory>
#include <vector>

#include "../API/APIdefs.hpp"
#include "ModelTypes.hpp"

namespace Host {

class PackedParams {
public:
    explicit PackedParams(const std::vector<Param>& params);
    // The memo's params handle, byte for byte what BuildParams makes of the same parameters;
    // nullptr when memory runs out.
    API_AddParHandle Build() const;

private:
    std::vector<unsigned char> bytes;
    UInt32 count = 0;
};

// A stored element's packed parameters, made when its memo is first read and dropped whenever
// the element may change. A copied element starts without: it packs its own when read.
class PackedParamsSlot {
public:
    PackedParamsSlot() = default;
    PackedParamsSlot(const PackedParamsSlot&) {}
    PackedParamsSlot& operator=(const PackedParamsSlot&)
    {
        Drop();
        return *this;
    }
    PackedParamsSlot(PackedParamsSlot&&) noexcept = default;
    PackedParamsSlot& operator=(PackedParamsSlot&&) noexcept = default;

    const PackedParams& Of(const std::vector<Param>& params) const
    {
        if (!packed)
            packed = std::make_unique<const PackedParams>(params);
        return *packed;
    }
    void Drop() const { packed.reset(); }

private:
    mutable std::unique_ptr<const PackedParams> packed;
};

} // namespace Host
