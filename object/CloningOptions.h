#pragma once
// The state of one cloning operation: per-type options, actions to run when
// it ends, and the map from each source object to its copy.

#include "core/Type.h"

#include <map>
#include <set>

namespace norvo::core {

class Object;

class CloningOptions {
public:
    class Option {
    public:
        // An owned option is destroyed by the CloningOptions that holds it.
        explicit Option(bool owned = true) : mOwned(owned) {}
        Option(const Option&) = default;
        Option& operator=(const Option&) = default;
        virtual ~Option();

        bool isOwned() const { return mOwned; }
        void setOwned(bool owned) { mOwned = owned; }

    private:
        bool mOwned;
    };

    // Work that must wait until every copy exists (for example re-linking
    // references between copies through the clone map).
    class DeferredAction {
    public:
        DeferredAction() = default;
        DeferredAction(const DeferredAction&) = delete;
        DeferredAction& operator=(const DeferredAction&) = delete;
        virtual ~DeferredAction();
        virtual void run(CloningOptions& options) = 0;
    };

    CloningOptions() = default;
    CloningOptions(const CloningOptions&) = delete;
    CloningOptions& operator=(const CloningOptions&) = delete;
    // Runs each deferred action once and destroys it, then destroys the
    // owned options.
    virtual ~CloningOptions();

    // The option stored for exactly that type, or none.
    Option* getOption(const ::core::Type& type) const;
    // Stores the option (none removes the entry). The replaced option is
    // destroyed when it is owned, otherwise handed back.
    Option* setOption(const ::core::Type& type, Option* option);

    // Takes ownership; the same action added twice runs once.
    void addDeferredAction(DeferredAction* action);
    std::size_t getDeferredActionCount() const { return mDeferredActions.size(); }

    // The clone map; entries are plain references.
    void addClone(const Object& source, Object& copy);
    Object* getClone(const Object& source) const;
    const std::map<const Object*, Object*>& getCloneMap() const { return mClones; }

private:
    std::map<const ::core::Type*, Option*> mOptions;
    std::set<DeferredAction*> mDeferredActions;
    std::map<const Object*, Object*> mClones;
};

} // namespace norvo::core
