/*
 * Gives an object optional extra data, created on the first call that needs to change it and held
 * through a smart pointer. Its stream record is a SUID followed by one shared object, which may be
 * null.
 */
#include "object/ExtraDatable.h"

#include "core/Exception.h"
#include "object/Serializer.h"
#include "object/Stream.h"

namespace norvo::core {

NORVO_DEFINE_TYPE(ExtraDatable::Data, "ExtraDatable::Data")
NORVO_DEFINE_SERIALIZABLE(ExtraDatable::Data, ExtraDatable::Data::Deserializer_1)

ExtraDatable::Data::~Data() = default;

ExtraData& ExtraDatable::Data::getExtraData() {
    // Calling this merely to look leaves an empty ExtraData behind, which is then written to the
    // stream.
    if (!mExtraData) {
        mExtraData = new ExtraData();
    }
    return *mExtraData;
}

void ExtraDatable::copyExtraDataTo(ExtraDatable& copy, CloningOptions& options) const {
    // Without extra data the copy is left as it is, keeping any it already had.
    const ExtraData* extraData = peekExtraData();
    if (extraData == nullptr) {
        return;
    }
    ::core::SmartPtr<Object> cloned(extraData->clone(options));
    copy.setExtraData(dynamic_cast<ExtraData*>(cloned.get()));
}

void ExtraDatable::Data::serialize(stream::Stream& stream, Serializer& serializer) const {
    writeSUID(*this, stream, kSerialVersionUID);
    writeObject(serializer, mExtraData.get(), stream, true);
}

void ExtraDatable::Data::deserializeLegacy(stream::Stream& /*stream*/, Serializer& /*serializer*/) {
    throw ::core::Exception("Deserialize legacy from a non legacy object (Extra datable)");
}

void ExtraDatable::Data::Deserializer_1::read(Data& object, stream::Stream& stream, Serializer& serializer) const {
    // This replaces what was held before, so a null record leaves no extra data.
    object.mExtraData = readObjectAs<ExtraData>(serializer, stream);
}

} // namespace norvo::core
