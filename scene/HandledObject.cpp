#include "scene/HandledObject.h"

#include "core/Logger.h"
#include "object/ObjectFactory.h"
#include "object/Serializer.h"
#include "object/Stream.h"
#include "scene/FrameSlot.h"
#include "scene/ObjectHandler.h"
#include "scene/properties/Property.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace norvo::scene {

NORVO_DEFINE_TYPE(HandledObject, "HandledObject", &core::NamedObject::sType)
NORVO_REGISTER_FACTORY(HandledObject)
NORVO_DEFINE_SERIALIZABLE(HandledObject, HandledObject::Deserializer_1, HandledObject::Deserializer_2,
                          HandledObject::Deserializer_3)

namespace {
// The smallest record a handler entry can be: a null record or an "OREF".
constexpr std::size_t kMinRecordSize = 12;
} // namespace

HandledObject::HandledObject(std::string name) : NamedObject(std::move(name)) {}

HandledObject::~HandledObject() {
    if (mCountedAsHandledProperty) {
        frame_store::gPropertiesWithHandlers.fetch_sub(1, std::memory_order_relaxed);
    }
    // Taken out first: an observer that unregisters while being told must
    // not change the list being walked.
    std::vector<DestructionObserver*> observers = std::exchange(mObservers, {});
    for (DestructionObserver* observer : observers) {
        observer->handledObjectDestroyed(*this);
    }
}

void HandledObject::addHandler(ObjectHandler* handler) {
    if (handler == nullptr) {
        return;
    }
    if (!mCountedAsHandledProperty && dynamic_cast<const Property*>(this) != nullptr) {
        mCountedAsHandledProperty = true;
        frame_store::gPropertiesWithHandlers.fetch_add(1, std::memory_order_relaxed);
    }
    mHandlers.emplace_back(handler);
    // Update plans know which of their frames have handlers.
    frame_store::bumpGeneration();
}

void HandledObject::runHandlers(float time) {
    // A snapshot with its own references: a handler that changes the list
    // (or drops the last other reference to itself) while running cannot
    // pull the loop's entries away.
    const std::vector<::core::SmartPtr<ObjectHandler>> handlers = mHandlers;
    for (const auto& handler : handlers) {
        handler->runWithListener(time);
    }
}

void HandledObject::addDestructionObserver(DestructionObserver& observer) {
    if (!isObservedBy(observer)) {
        mObservers.push_back(&observer);
    }
}

void HandledObject::removeDestructionObserver(DestructionObserver& observer) {
    mObservers.erase(std::remove(mObservers.begin(), mObservers.end(), &observer), mObservers.end());
}

bool HandledObject::isObservedBy(const DestructionObserver& observer) const {
    return std::find(mObservers.begin(), mObservers.end(), &observer) != mObservers.end();
}

core::Object* HandledObject::clone(core::CloningOptions& options) const {
    return core::fillClone(*this, new HandledObject(mName), options);
}

void HandledObject::copyTo(core::Object& copy, core::CloningOptions& options) const {
    NamedObject::copyTo(copy, options);
    auto* target = dynamic_cast<HandledObject*>(&copy);
    if (target == nullptr) {
        return;
    }
    if (!mHandlers.empty()) {
        // Only an option of the right class is used; anything else stored
        // under the handler type is replaced (an unowned one stays its
        // setter's).
        auto* option = dynamic_cast<ObjectHandler::ObjectHandlerCO*>(options.getOption(ObjectHandler::sType));
        if (option == nullptr) {
            option = new ObjectHandler::ObjectHandlerCO();
            options.setOption(ObjectHandler::sType, option);
        }
        option->setOwner(target);
        const std::vector<::core::SmartPtr<ObjectHandler>> handlers = mHandlers;
        for (const auto& handler : handlers) {
            // The clone attaches itself to the owner; this reference only
            // covers a clone that did not.
            ::core::SmartPtr<core::Object> clone(handler->clone(options));
        }
    }
    copyExtraDataTo(*target, options);
}

void HandledObject::serialize(stream::Stream& stream, core::Serializer& serializer) const {
    checkSerialize(stream.writeSUID(kSerialVersionUID), "writeSUID");
    NamedObject::serialize(stream, serializer);
    getExtraDatableData().serialize(stream, serializer);
    checkSerialize(mHandlers.size() <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) &&
                   stream.writeInt32(static_cast<std::int32_t>(mHandlers.size())));
    for (const auto& handler : mHandlers) {
        core::writeObject(serializer, handler.get(), stream, true);
    }
}

void HandledObject::readHandlers(stream::Stream& stream, core::Serializer& serializer) {
    std::int32_t count = 0;
    checkDeserialize(stream.readCount(count, kMinRecordSize));
    for (std::int32_t i = 0; i < count; ++i) {
        ObjectHandler* handler = core::readObjectAs<ObjectHandler>(serializer, stream);
        if (handler == nullptr) {
            logging::engineLog().error(
                "HandledObject::Deserializer_2::deserialze: ignoring NULL ObjectHandler (deserialization failed?)");
            continue;
        }
        addHandler(handler);
    }
}

void HandledObject::deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) {
    NamedObject::deserializeLegacy(stream, serializer);
    readHandlers(stream, serializer);
}

void HandledObject::Deserializer_2::read(HandledObject& object, stream::Stream& stream,
                                         core::Serializer& serializer) const {
    object.NamedObject::deserialize(stream, serializer);
    object.readHandlers(stream, serializer);
    object.setExtraData(core::readObjectAs<core::ExtraData>(serializer, stream));
}

void HandledObject::Deserializer_3::read(HandledObject& object, stream::Stream& stream,
                                         core::Serializer& serializer) const {
    object.NamedObject::deserialize(stream, serializer);
    object.getExtraDatableData().deserialize(stream, serializer);
    object.readHandlers(stream, serializer);
}

} // namespace norvo::scene
