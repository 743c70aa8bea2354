/*
 * Holds the state of one cloning run and completes it in the destructor, where deferred actions
 * run before the owned options are deleted. That order lets an action still look up options and
 * clones. Types and source objects are both keyed by address.
 */
#include "object/CloningOptions.h"

#include "core/Exception.h"
#include "core/Logger.h"

namespace norvo::core {

CloningOptions::Option::~Option() = default;

CloningOptions::DeferredAction::~DeferredAction() = default;

CloningOptions::~CloningOptions() {
    // An action may add another; take them one at a time until none is left.
    while (!mDeferredActions.empty()) {
        // Starting again from begin() stays valid when run() inserts into the set. The set is
        // ordered by address, so actions do not run in the order they were added.
        DeferredAction* action = *mDeferredActions.begin();
        mDeferredActions.erase(mDeferredActions.begin());
        try {
            action->run(*this);
        } catch (const ::core::Exception& exception) {
            // A destructor must not throw; the copy stays as far as it got.
            logging::engineLog().error(exception, "Deferred cloning action failed");
        }
        delete action;
    }
    for (auto& [type, option] : mOptions) {
        if (option != nullptr && option->isOwned()) {
            delete option;
        }
    }
}

CloningOptions::Option* CloningOptions::getOption(const ::core::Type& type) const {
    auto it = mOptions.find(&type);
    return it == mOptions.end() ? nullptr : it->second;
}

CloningOptions::Option* CloningOptions::setOption(const ::core::Type& type, Option* option) {
    Option* previous = nullptr;
    auto it = mOptions.find(&type);
    if (it != mOptions.end()) {
        previous = it->second;
        if (option != nullptr) {
            it->second = option;
        } else {
            mOptions.erase(it);
        }
    } else if (option != nullptr) {
        mOptions.emplace(&type, option);
    }
    // Without this test, storing an owned option that is already there would delete it while the
    // map still pointed to it. It also covers removing an entry that does not exist, where both
    // are null.
    if (previous == option) {
        return nullptr;
    }
    if (previous != nullptr && previous->isOwned()) {
        delete previous;
        return nullptr;
    }
    return previous;
}

void CloningOptions::addDeferredAction(DeferredAction* action) {
    if (action != nullptr) {
        mDeferredActions.insert(action);
    }
}

void CloningOptions::addClone(const Object& source, Object& copy) {
    // A second copy of the same source replaces the first in the map.
    mClones[&source] = &copy;
}

Object* CloningOptions::getClone(const Object& source) const {
    auto it = mClones.find(&source);
    return it == mClones.end() ? nullptr : it->second;
}

} // namespace norvo::core
