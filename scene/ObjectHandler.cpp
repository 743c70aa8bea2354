/*
 * Connects a handler to the object it acts on, runs it under its listener's control, and clones
 * and streams it. The target pointer is uncounted, so whenever it is set the handler is registered
 * with that target as a destruction observer; setTarget keeps the two in step, and cloning and
 * loading both go through it. A step enters at runWithListener, which calls the virtual run
 * between the two listener phases.
 */
#include "scene/ObjectHandler.h"

#include "object/ObjectFactory.h"
#include "object/Serializer.h"
#include "object/Stream.h"

namespace norvo::scene {

NORVO_DEFINE_TYPE(ObjectHandler, "ObjectHandler", &core::Object::sType)
NORVO_REGISTER_FACTORY(ObjectHandler)
NORVO_DEFINE_SERIALIZABLE(ObjectHandler, ObjectHandler::Deserializer_1, ObjectHandler::Deserializer_2,
                          ObjectHandler::Deserializer_3)

ObjectHandler::ObjectHandlerCO::~ObjectHandlerCO() = default;

// Without this the target would keep a pointer to a dead handler and call it from its own
// destructor.
ObjectHandler::~ObjectHandler() {
    if (mTarget != nullptr) {
        mTarget->removeDestructionObserver(*this);
    }
}

void ObjectHandler::setTarget(HandledObject* target) {
    if (target == mTarget) {
        return;
    }
    if (mTarget != nullptr) {
        mTarget->removeDestructionObserver(*this);
    }
    mTarget = target;
    if (mTarget != nullptr) {
        mTarget->addDestructionObserver(*this);
    }
}

// Clears the pointer directly instead of calling setTarget, which would call back into an object
// already being destroyed.
void ObjectHandler::handledObjectDestroyed(HandledObject& object) {
    if (&object == mTarget) {
        mTarget = nullptr;
    }
}

void ObjectHandler::run(float /*time*/) {}

bool ObjectHandler::runWithListener(float time) {
    if (!mEnabled) {
        return false;
    }
    // Held for the whole step: the callback may replace the listener.
    const std::shared_ptr<Listener> listener = mListener;
    // The flag is tested before the callback, so a listener with only LISTEN_AFTER_RUN (0x2) is
    // not asked here and cannot veto. Disabling the handler inside the callback does not stop this
    // run, since mEnabled was checked earlier.
    if (listener && (listener->mFlags & LISTEN_BEFORE_RUN) != 0 && listener->mCallback &&
        !listener->mCallback(*this, PHASE_BEFORE_RUN)) {
        return false;
    }
    run(time);
    if (listener && (listener->mFlags & LISTEN_AFTER_RUN) != 0 && listener->mCallback) {
        listener->mCallback(*this, PHASE_AFTER_RUN);
    }
    return true;
}

// Makes a plain ObjectHandler, so a subclass needs its own override, built on attachClone.
core::Object* ObjectHandler::clone(core::CloningOptions& options) const {
    auto* copy = new ObjectHandler();
    try {
        attachClone(*copy, options);
    } catch (...) {
        delete copy;
        throw;
    }
    return copy;
}

// Copies first and attaches second: the owner's list receives a finished handler, and a copyTo
// that throws leaves that list untouched.
void ObjectHandler::attachClone(ObjectHandler& copy, core::CloningOptions& options) const {
    copyTo(copy, options);
    // An option of another class stored under the handler type is not an
    // owner record: the clone then stays unattached.
    auto* option = dynamic_cast<ObjectHandlerCO*>(options.getOption(sType));
    if (option != nullptr && option->getOwner() != nullptr) {
        option->getOwner()->addHandler(&copy);
    }
}

void ObjectHandler::copyTo(core::Object& copy, core::CloningOptions& options) const {
    Object::copyTo(copy, options);
    auto* handler = dynamic_cast<ObjectHandler*>(&copy);
    if (handler == nullptr) {
        return;
    }
    handler->mEnabled = mEnabled;
    handler->mListener = mListener;
    HandledObject* target = mTarget;
    if (target != nullptr) {
        // When frame A is cloned to B, a handler aimed at A is aimed at B, provided B is already
        // in the clone map; one aimed at an object outside the cloned set keeps it.
        if (auto* targetCopy = dynamic_cast<HandledObject*>(options.getClone(*target))) {
            target = targetCopy;
        }
    }
    handler->setTarget(target);
    copyExtraDataTo(*handler, options);
}

// The listener is not written. The order here must match Deserializer_3.
void ObjectHandler::serialize(stream::Stream& stream, core::Serializer& serializer) const {
    core::writeSUID(*this, stream, kSerialVersionUID);
    Object::serialize(stream, serializer);
    getExtraDatableData().serialize(stream, serializer);
    core::checkWrite(*this, stream.writeBool(mEnabled));
    core::writeObject(serializer, mTarget, stream, true);
}

void ObjectHandler::readEnabledAndTarget(stream::Stream& stream, core::Serializer& serializer) {
    core::checkRead(*this, stream.readBool(mEnabled));
    setTarget(core::readObjectAs<HandledObject>(serializer, stream));
}

void ObjectHandler::deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) {
    Object::deserializeLegacy(stream, serializer);
    readEnabledAndTarget(stream, serializer);
}

void ObjectHandler::Deserializer_2::read(ObjectHandler& object, stream::Stream& stream,
                                         core::Serializer& serializer) const {
    object.Object::deserialize(stream, serializer);
    object.readEnabledAndTarget(stream, serializer);
}

// Differs from version 2 only by the extra data, which sits between the Object part and the
// enabled flag.
void ObjectHandler::Deserializer_3::read(ObjectHandler& object, stream::Stream& stream,
                                         core::Serializer& serializer) const {
    object.Object::deserialize(stream, serializer);
    object.getExtraDatableData().deserialize(stream, serializer);
    object.readEnabledAndTarget(stream, serializer);
}

} // namespace norvo::scene
