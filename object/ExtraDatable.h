#pragma once
// The mixin that gives an object extra data, and its serializable part.

#include "core/SmartPtr.h"
#include "object/ExtraData.h"
#include "object/Serializable.h"

namespace norvo::core {

class ExtraDatable {
public:
    // A plain serializable record holding one reference to an ExtraData,
    // none until first asked for.
    class Data : public Serializable {
        NORVO_DECLARE_SERIALIZABLE(1)

    public:
        Data() = default;
        Data(const Data&) = default;
        Data& operator=(const Data&) = default;
        ~Data() override;

        // Creates an empty ExtraData on the first call and keeps it.
        ExtraData& getExtraData();
        // The ExtraData if there is one, without creating it.
        ExtraData* peekExtraData() const { return mExtraData.get(); }
        void setExtraData(ExtraData* extraData) { mExtraData = extraData; }

        // SUID 1, then the ExtraData as a shared record (a null record when
        // there is none).
        void serialize(stream::Stream& stream, Serializer& serializer) const override;
        // Never had a legacy layout: throws core::Exception.
        void deserializeLegacy(stream::Stream& stream, Serializer& serializer) override;

        class Deserializer_1 : public TypedDeserializer<Data> {
        protected:
            void read(Data& object, stream::Stream& stream, Serializer& serializer) const override;
        };

    private:
        ::core::SmartPtr<ExtraData> mExtraData;
    };

    ExtraData& getExtraData() { return mExtraDatableData.getExtraData(); }
    ExtraData* peekExtraData() const { return mExtraDatableData.peekExtraData(); }
    void setExtraData(ExtraData* extraData) { mExtraDatableData.setExtraData(extraData); }
    // Gives the copy a clone of this object's extra data, when there is any
    // (for the copyTo of classes that carry the mixin).
    void copyExtraDataTo(ExtraDatable& copy, CloningOptions& options) const;
    Data& getExtraDatableData() { return mExtraDatableData; }
    const Data& getExtraDatableData() const { return mExtraDatableData; }

private:
    Data mExtraDatableData;
};

} // namespace norvo::core
