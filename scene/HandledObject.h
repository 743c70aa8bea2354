#pragma once
// The common base of frames and properties: a named object with extra data
// and a list of object handlers that its owner runs on every update.

#include "core/SmartPtr.h"
#include "object/ExtraDatable.h"
#include "object/NamedObject.h"

#include <cstdint>
#include <string>
#include <vector>

namespace norvo::scene {

class ObjectHandler;

class HandledObject : public core::NamedObject, public core::ExtraDatable {
    NORVO_DECLARE_SERIALIZABLE(3)

public:
    // Told when a watched object is being destroyed. Handlers and effects
    // refer to their frames without a count (a count would make cycles), so
    // this is how they learn that a pointer is no longer valid. The notice
    // comes from this class's destructor: the object's derived parts are
    // already gone, so use the reference only as an identity.
    class DestructionObserver {
    public:
        virtual void handledObjectDestroyed(HandledObject& object) = 0;

    protected:
        ~DestructionObserver() = default;
    };

    explicit HandledObject(std::string name = {});
    HandledObject(const HandledObject&) = delete;
    HandledObject& operator=(const HandledObject&) = delete;
    // Tells every observer, then drops the handlers.
    ~HandledObject() override;

    // Appends a counted reference; none is ignored.
    void addHandler(ObjectHandler* handler);
    const std::vector<::core::SmartPtr<ObjectHandler>>& getHandlers() const { return mHandlers; }
    bool hasHandlers() const { return !mHandlers.empty(); }
    // Runs the enabled handlers in list order, with their listeners' phases.
    void runHandlers(float time);

    // Adding an observer twice keeps one entry.
    void addDestructionObserver(DestructionObserver& observer);
    void removeDestructionObserver(DestructionObserver& observer);
    bool isObservedBy(const DestructionObserver& observer) const;
    std::size_t getDestructionObserverCount() const { return mObservers.size(); }

    // A new HandledObject with the same name, given copyTo.
    core::Object* clone(core::CloningOptions& options) const override;
    // The name and the clone map; clones of the handlers, attached to the
    // copy through the ObjectHandler option; a clone of the extra data.
    void copyTo(core::Object& copy, core::CloningOptions& options) const override;

    // SUID 3, the NamedObject part, the extra-data part, the handlers (shared).
    void serialize(stream::Stream& stream, core::Serializer& serializer) const override;
    // The NamedObject legacy part, then the handlers.
    void deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) override;

    class Deserializer_1 : public core::LegacyDeserializer {};
    // Handlers, then an ExtraData record.
    class Deserializer_2 : public core::TypedDeserializer<HandledObject> {
    protected:
        void read(HandledObject& object, stream::Stream& stream, core::Serializer& serializer) const override;
    };
    // The extra-data part, then handlers.
    class Deserializer_3 : public core::TypedDeserializer<HandledObject> {
    protected:
        void read(HandledObject& object, stream::Stream& stream, core::Serializer& serializer) const override;
    };

private:
    void readHandlers(stream::Stream& stream, core::Serializer& serializer);

    std::vector<::core::SmartPtr<ObjectHandler>> mHandlers;
    std::vector<DestructionObserver*> mObservers;
    // Counted in the frame store's number of properties with handlers.
    bool mCountedAsHandledProperty = false;
};

} // namespace norvo::scene
