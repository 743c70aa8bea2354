#pragma once
// An attachable behaviour (an animation, a controller) that its owner runs on
// every update, with an optional listener that can veto a run or hear of it.

#include "object/CloningOptions.h"
#include "object/ExtraDatable.h"
#include "object/Object.h"
#include "scene/HandledObject.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace norvo::scene {

class ObjectHandler : public core::Object, public core::ExtraDatable, private HandledObject::DestructionObserver {
    NORVO_DECLARE_SERIALIZABLE(3)

public:
    // The phases a listener is called with.
    static constexpr int PHASE_BEFORE_RUN = 1;
    static constexpr int PHASE_AFTER_RUN = 2;
    // Listener flags: which phases it wants.
    static constexpr std::uint8_t LISTEN_BEFORE_RUN = 0x1;
    static constexpr std::uint8_t LISTEN_AFTER_RUN = 0x2;

    // The callback record. Before a run, false skips the run; the result
    // after a run is not used.
    struct Listener {
        std::function<bool(ObjectHandler& handler, int phase)> mCallback;
        std::uint8_t mFlags = 0;
    };

    // The option that tells cloned handlers which copy they belong to.
    class ObjectHandlerCO : public core::CloningOptions::Option {
    public:
        explicit ObjectHandlerCO(HandledObject* owner = nullptr) : Option(true), mOwner(owner) {}
        ~ObjectHandlerCO() override;

        HandledObject* getOwner() const { return mOwner; }
        void setOwner(HandledObject* owner) { mOwner = owner; }

    private:
        HandledObject* mOwner;
    };

    ObjectHandler() = default;
    ObjectHandler(const ObjectHandler&) = delete;
    ObjectHandler& operator=(const ObjectHandler&) = delete;
    ~ObjectHandler() override;

    bool isEnabled() const { return mEnabled; }
    void setEnabled(bool enabled) { mEnabled = enabled; }

    // The object the handler acts on. Not counted: the owner usually is the
    // target and holds the handler. When the target is destroyed first the
    // handler is told and its target becomes none.
    HandledObject* getTarget() const { return mTarget; }
    void setTarget(HandledObject* target);

    const std::shared_ptr<Listener>& getListener() const { return mListener; }
    void setListener(std::shared_ptr<Listener> listener) { mListener = std::move(listener); }

    // The behaviour itself; the base handler does nothing.
    virtual void run(float time);
    // One step of the owner's run loop: skipped when disabled or when the
    // listener vetoes it; otherwise run, then the after-run phase. True when
    // run was called.
    bool runWithListener(float time);

    // A handler of the same class, given copyTo and attached to the owner
    // named by the options' ObjectHandlerCO (when there is one).
    core::Object* clone(core::CloningOptions& options) const override;
    // Enabled flag, listener (shared), extra data (cloned), and the target:
    // its copy when the clone map has one, else the same object.
    void copyTo(core::Object& copy, core::CloningOptions& options) const override;

    // SUID 3, the Object part, the extra-data part, enabled, the target
    // (shared).
    void serialize(stream::Stream& stream, core::Serializer& serializer) const override;
    // The version 2 fields without SUIDs: the Object legacy part, enabled,
    // the target.
    void deserializeLegacy(stream::Stream& stream, core::Serializer& serializer) override;

    class Deserializer_1 : public core::LegacyDeserializer {};
    class Deserializer_2 : public core::TypedDeserializer<ObjectHandler> {
    protected:
        void read(ObjectHandler& object, stream::Stream& stream, core::Serializer& serializer) const override;
    };
    class Deserializer_3 : public core::TypedDeserializer<ObjectHandler> {
    protected:
        void read(ObjectHandler& object, stream::Stream& stream, core::Serializer& serializer) const override;
    };

protected:
    // For subclasses' clone: copyTo, then the attachment to the owner.
    void attachClone(ObjectHandler& copy, core::CloningOptions& options) const;

private:
    void handledObjectDestroyed(HandledObject& object) override;
    void readEnabledAndTarget(stream::Stream& stream, core::Serializer& serializer);

    bool mEnabled = true;
    HandledObject* mTarget = nullptr;
    std::shared_ptr<Listener> mListener;
};

} // namespace norvo::scene
