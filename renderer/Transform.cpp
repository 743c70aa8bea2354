#include "renderer/Transform.h"

#include "object/Stream.h"

namespace norvo::renderer {

bool Transform::write(stream::Stream& stream) const {
    return stream.writeFloats(&mMatrix[0][0], 16) && stream.writeFloats(mScale, 3);
}

bool Transform::read(stream::Stream& stream) {
    // Into a temporary, so a short read leaves the transform as it was.
    Transform read;
    if (!stream.readFloats(&read.mMatrix[0][0], 16) || !stream.readFloats(read.mScale, 3)) {
        return false;
    }
    *this = read;
    return true;
}

} // namespace norvo::renderer
