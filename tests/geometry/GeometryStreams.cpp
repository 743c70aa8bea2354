#include "GeometryStreams.h"

#include "object/MemoryStream.h"
#include "object/Serializer.h"

namespace norvo::test {

std::vector<std::uint8_t> written(const core::Serializable& object, bool swap) {
    stream::MemoryStream out;
    out.mSwapBytes = swap;
    core::Serializer serializer;
    core::writeObject(serializer, &object, out, false);
    return bytesOf(out);
}

} // namespace norvo::test
