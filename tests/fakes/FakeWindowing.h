#pragma once
// A scriptable os::Windowing: records every class, window, display-mode
// request and message box, and answers as the test says.

#include "os/Windowing.h"

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace norvo::fakes {

class FakeWindowing : public os::Windowing {
public:
    struct ClassRecord {
        std::string name;
        std::uint32_t style;
    };
    struct WindowRecord {
        std::uintptr_t id;
        std::string className;
        std::string caption;
        std::uint32_t style;
        std::uint32_t exStyle;
        std::int32_t x, y, width, height;
        bool alive;
        bool shown = false;
    };
    struct MessageBoxRecord {
        std::string text;
        std::string caption;
        std::uint32_t type;
    };

    os::ClassRegistration registerClass(const char* name, std::uint32_t classStyle) override;
    bool unregisterClass(const char* name) override;
    bool adjustWindowRect(os::WindowRect& rect, std::uint32_t style, std::uint32_t exStyle) override;
    os::WindowHandle createWindow(const char* className, const char* caption, std::uint32_t style,
                                  std::uint32_t exStyle, std::int32_t x, std::int32_t y, std::int32_t width,
                                  std::int32_t height) override;
    bool isWindow(os::WindowHandle window) override;
    bool destroyWindow(os::WindowHandle window) override;
    bool changeDisplayMode(const os::DisplayModeRequest& mode) override;
    void restoreDisplayMode() override;
    os::MessageBoxAnswer messageBox(const char* text, const char* caption, std::uint32_t type) override;
    void showCursor(bool show) override;
    bool showWindow(os::WindowHandle window) override;
    bool setWindowCaption(os::WindowHandle window, const char* caption) override;
    bool getClientSize(os::WindowHandle window, std::int32_t& width, std::int32_t& height) override;
    // Hands out the scripted events (mEvents) in order, mEventsPerPoll at a time.
    void pollEvents(os::WindowHandle window, std::vector<os::WindowEvent>& events) override;
    bool displayLost() override { return mDisplayLost; }
    std::uint32_t currentThreadId() override { return mThreadId; }

    // The record of a window handle, or null.
    const WindowRecord* find(os::WindowHandle window) const;
    // Live windows of a class.
    std::vector<const WindowRecord*> windowsOf(const std::string& className) const;
    bool isRegistered(const std::string& className) const { return mRegistered.count(className) != 0; }

    // Answers.
    bool mAcceptDisplayMode = true;
    std::deque<os::MessageBoxAnswer> mAnswers;              // taken in order
    os::MessageBoxAnswer mDefaultAnswer = os::MessageBoxAnswer::Yes; // when the queue is empty
    std::set<std::string> mFailRegister;                     // class names whose registration fails
    std::set<std::string> mFailCreate;                       // class names whose windows cannot be created
    bool mFailDestroy = false;
    bool mFailUnregister = false;
    // Frame added by adjustWindowRect to windows with a caption (overlapped style).
    os::WindowRect mFrame{-8, -31, 8, 8};
    std::uint32_t mThreadId = 4242;
    bool mDisplayLost = false;
    std::deque<os::WindowEvent> mEvents;  // what pollEvents hands out, in order
    std::size_t mEventsPerPoll = 1000000; // at most this many per call

    // What was asked.
    std::vector<ClassRecord> mRegistrations;   // successful ones
    std::vector<std::string> mUnregistrations; // successful ones
    std::vector<WindowRecord> mWindows;        // every window created, in order
    std::vector<os::DisplayModeRequest> mDisplayModeRequests;
    int mDisplayModeRestores = 0;
    std::vector<MessageBoxRecord> mMessageBoxes;
    std::vector<bool> mCursorCalls;
    std::vector<std::string> mCaptions; // every caption set after creation
    int mPolls = 0;

private:
    std::map<std::string, std::uint32_t> mRegistered;
    std::uintptr_t mNextId = 0x100;
};

} // namespace norvo::fakes
