#pragma once
// The 64-bit identity of a material: two lookup3 hashes of its identity text.
// The material manager shares one instance per identity among all meshes
// read from a stream.

#include <cstdint>
#include <string_view>

namespace norvo::stream {
class Stream;
}

namespace norvo::renderer {

struct MaterialUID {
    struct Hash {
        std::uint32_t valueLO = 0;
        std::uint32_t valueHI = 0;
    };
    Hash hash;

    // hashlittle2 over the text's bytes, both seeds 0: the primary result is
    // the low word, the secondary the high word.
    static MaterialUID ofText(std::string_view identityText);

    // The two halves as int32 fields, low word first. Both throw
    // norvo::stream::IOException naming the UID's address and the field.
    void serialize(stream::Stream& stream) const;
    void deserialize(stream::Stream& stream);

    friend bool operator==(const MaterialUID& left, const MaterialUID& right) {
        return left.hash.valueLO == right.hash.valueLO && left.hash.valueHI == right.hash.valueHI;
    }
};

// The manager's map order: high word first, then low word.
struct MaterialUIDLess {
    bool operator()(const MaterialUID& left, const MaterialUID& right) const {
        if (left.hash.valueHI != right.hash.valueHI) {
            return left.hash.valueHI < right.hash.valueHI;
        }
        return left.hash.valueLO < right.hash.valueLO;
    }
};

} // namespace norvo::renderer
