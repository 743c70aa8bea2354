/*
 * Plays the window system from memory: requests are recorded, and answers come from the public
 * fields a test sets beforehand. A window handle is just a number counted up from 0x100, which
 * find turns back into its record. A class must be registered before createWindow accepts its
 * name. Destroyed windows keep their record and are only marked dead, so a test can still inspect
 * them.
 */
#include "fakes/FakeWindowing.h"

#include <algorithm>

namespace norvo::fakes {

namespace {

std::uintptr_t idOf(os::WindowHandle window) {
    return reinterpret_cast<std::uintptr_t>(window);
}

} // namespace

os::ClassRegistration FakeWindowing::registerClass(const char* name, std::uint32_t classStyle) {
    const std::string className = name != nullptr ? name : "";
    // A name scripted to fail is refused before the registry is consulted, even if it is already
    // registered.
    if (mFailRegister.count(className) != 0 || className.empty()) {
        return os::ClassRegistration::Failed;
    }
    // emplace leaves an existing entry alone, so a duplicate keeps the first style and isn't
    // logged.
    if (!mRegistered.emplace(className, classStyle).second) {
        return os::ClassRegistration::AlreadyExists;
    }
    mRegistrations.push_back({className, classStyle});
    return os::ClassRegistration::Registered;
}

bool FakeWindowing::unregisterClass(const char* name) {
    const std::string className = name != nullptr ? name : "";
    // The scripted failure is tested first; erase then never runs and the class stays registered.
    if (mFailUnregister || mRegistered.erase(className) == 0) {
        return false;
    }
    mUnregistrations.push_back(className);
    return true;
}

bool FakeWindowing::adjustWindowRect(os::WindowRect& rect, std::uint32_t style, std::uint32_t) {
    // Every bit of the overlapped style must be set, so a window with only some of them gets no
    // frame. With the default frame, (0, 0, 800, 600) becomes (-8, -31, 808, 608).
    if ((style & os::kStyleOverlappedWindow) == os::kStyleOverlappedWindow) {
        rect.left += mFrame.left;
        rect.top += mFrame.top;
        rect.right += mFrame.right;
        rect.bottom += mFrame.bottom;
    }
    return true;
}

os::WindowHandle FakeWindowing::createWindow(const char* className, const char* caption, std::uint32_t style,
                                             std::uint32_t exStyle, std::int32_t x, std::int32_t y,
                                             std::int32_t width, std::int32_t height) {
    const std::string name = className != nullptr ? className : "";
    if (!isRegistered(name) || mFailCreate.count(name) != 0) {
        return nullptr;
    }
    const std::uintptr_t id = mNextId++;
    // The size is stored as passed, and getClientSize reports it until a Resize event replaces it.
    mWindows.push_back({id, name, caption != nullptr ? caption : "", style, exStyle, x, y, width, height, true});
    return reinterpret_cast<os::WindowHandle>(id);
}

// Also finds dead windows, so callers check alive themselves. The pointer goes into mWindows and
// may dangle after the next createWindow, which can reallocate the vector.
const FakeWindowing::WindowRecord* FakeWindowing::find(os::WindowHandle window) const {
    const auto it = std::find_if(mWindows.begin(), mWindows.end(),
                                 [&](const WindowRecord& record) { return record.id == idOf(window); });
    return it != mWindows.end() ? &*it : nullptr;
}

std::vector<const FakeWindowing::WindowRecord*> FakeWindowing::windowsOf(const std::string& className) const {
    std::vector<const WindowRecord*> result;
    for (const WindowRecord& record : mWindows) {
        if (record.alive && record.className == className) {
            result.push_back(&record);
        }
    }
    return result;
}

bool FakeWindowing::isWindow(os::WindowHandle window) {
    const WindowRecord* record = find(window);
    return record != nullptr && record->alive;
}

bool FakeWindowing::destroyWindow(os::WindowHandle window) {
    auto* record = const_cast<WindowRecord*>(find(window));
    // Destroying the same window twice fails the second time.
    if (mFailDestroy || record == nullptr || !record->alive) {
        return false;
    }
    record->alive = false;
    return true;
}

bool FakeWindowing::changeDisplayMode(const os::DisplayModeRequest& mode) {
    mDisplayModeRequests.push_back(mode);
    return mAcceptDisplayMode;
}

void FakeWindowing::restoreDisplayMode() {
    ++mDisplayModeRestores;
}

os::MessageBoxAnswer FakeWindowing::messageBox(const char* text, const char* caption, std::uint32_t type) {
    mMessageBoxes.push_back({text != nullptr ? text : "", caption != nullptr ? caption : "", type});
    if (mAnswers.empty()) {
        // The low four bits select the buttons; masking drops icon and other flags. A scripted
        // answer, by contrast, is returned whatever the buttons are.
        return (type & 0x0F) == os::kMessageBoxYesNo ? mDefaultAnswer : os::MessageBoxAnswer::Ok;
    }
    const os::MessageBoxAnswer answer = mAnswers.front();
    mAnswers.pop_front();
    return answer;
}

void FakeWindowing::showCursor(bool show) {
    mCursorCalls.push_back(show);
}

bool FakeWindowing::showWindow(os::WindowHandle window) {
    auto* record = const_cast<WindowRecord*>(find(window));
    if (record == nullptr || !record->alive) {
        return false;
    }
    record->shown = true;
    return true;
}

bool FakeWindowing::setWindowCaption(os::WindowHandle window, const char* caption) {
    auto* record = const_cast<WindowRecord*>(find(window));
    if (record == nullptr || !record->alive) {
        return false;
    }
    record->caption = caption != nullptr ? caption : "";
    mCaptions.push_back(record->caption);
    return true;
}

bool FakeWindowing::getClientSize(os::WindowHandle window, std::int32_t& width, std::int32_t& height) {
    const WindowRecord* record = find(window);
    if (record == nullptr || !record->alive) {
        return false;
    }
    width = record->width;
    height = record->height;
    return true;
}

void FakeWindowing::pollEvents(os::WindowHandle window, std::vector<os::WindowEvent>& events) {
    ++mPolls;
    auto* record = const_cast<WindowRecord*>(find(window));
    // Events are appended to what the caller's vector holds. With mEventsPerPoll at 2, five queued
    // events arrive as 2, 2 and 1.
    for (std::size_t i = 0; i < mEventsPerPoll && !mEvents.empty(); ++i) {
        // Copied, because pop_front destroys the element that front refers to.
        const os::WindowEvent event = mEvents.front();
        mEvents.pop_front();
        // Updates the record as the event is handed out, so getClientSize already agrees when the
        // caller handles it. An unknown window still receives the event.
        if (event.type == os::WindowEventType::Resize && record != nullptr) {
            record->width = event.x;
            record->height = event.y;
        }
        events.push_back(event);
    }
}

} // namespace norvo::fakes
