/*
 * Carries out the window calls on Xlib: window classes are entries in a map that counts their
 * windows, and a window is a heap object whose address is the handle. That address goes into a set
 * once the X window exists, and the calls that take a handle look it up there before they follow
 * it. A window starts unmapped; showWindow selects its input, maps it and sets the flag without
 * which pollEvents reads nothing for it. Events are then pulled from the connection's queue and
 * turned into the portable kinds. Display modes go through XRandR, with the size in force before
 * the first change kept for the way back.
 */
#include "os/linux/LinuxWindowing.h"

#include "os/linux/LinuxDisplay.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/Xrandr.h>

#include <unistd.h>

#include <cstdio>
#include <vector>

namespace norvo::os {

// The object is made on the first call and is not destroyed at exit, so code that runs during
// static destruction can still use it.
Windowing& Windowing::instance() {
    static Windowing* const sWindowing = new linux_backend::LinuxWindowing();
    return *sWindowing;
}

namespace linux_backend {

// Writes only the two X ids of the object. They are overwritten without being released, so a
// caller that replaces an X window has to run destroyXWindow first.
bool createXWindow(WindowObject& window, XVisualInfo* visual) {
    Display* dpy = display();
    if (dpy == nullptr) {
        return false;
    }
    const ServerWait wait;
    const int screen = DefaultScreen(dpy);
    const ::Window root = RootWindow(dpy, screen);
    setLastXError(0);
    XSetWindowAttributes attributes{};
    unsigned long mask = 0;
    Visual* xvisual = CopyFromParent;
    int depth = CopyFromParent;
    if (visual != nullptr) {
        window.colormap = XCreateColormap(dpy, root, visual->visual, AllocNone);
        // A window whose depth differs from its parent's needs its own colormap and border pixel.
        // With the inherited ones the server answers BadMatch.
        attributes.colormap = window.colormap;
        attributes.border_pixel = 0;
        mask = CWColormap | CWBorderPixel;
        xvisual = visual->visual;
        depth = visual->depth;
    }
    // X refuses a window with a side of zero, so 0 or -5 becomes 1 here; the size kept in the
    // object stays as it was asked for.
    const unsigned width = window.width > 0 ? static_cast<unsigned>(window.width) : 1u;
    const unsigned height = window.height > 0 ? static_cast<unsigned>(window.height) : 1u;
    window.xwindow = XCreateWindow(dpy, root, 0, 0, width, height, 0, depth, InputOutput, xvisual, mask, &attributes);

    XClassHint hint{};
    // XClassHint wants writable char pointers, which data() gives. The hint only has to live until
    // XSetClassHint returns.
    hint.res_name = window.className.data();
    hint.res_class = window.className.data();
    XSetClassHint(dpy, window.xwindow, &hint);
    XStoreName(dpy, window.xwindow, window.caption.c_str());
    // XCreateWindow hands out an id before the server has seen the request, so a non-zero xwindow
    // proves nothing. Only after a round trip is a refusal known; both ids are then cleared again.
    if (syncFailed()) {
        destroyXWindow(window);
        return false;
    }
    return true;
}

// Each id is zeroed as it is released, so a second call sends no second destroy request. The
// object itself stays, ready for deletion or another createXWindow.
void destroyXWindow(WindowObject& window) {
    Display* dpy = display();
    if (dpy == nullptr) {
        // The server took the window with the connection.
        window.xwindow = 0;
        window.colormap = 0;
        return;
    }
    const ServerWait wait;
    if (window.xwindow != 0) {
        XDestroyWindow(dpy, window.xwindow);
        window.xwindow = 0;
    }
    // The colormap goes after the window that uses it.
    if (window.colormap != 0) {
        XFreeColormap(dpy, window.colormap);
        window.colormap = 0;
    }
    XSync(dpy, False);
}

ClassRegistration LinuxWindowing::registerClass(const char* name, std::uint32_t) {
    if (name == nullptr || *name == '\0') {
        return ClassRegistration::Failed;
    }
    // emplace leaves an existing entry alone: registering a class that has two windows answers
    // AlreadyExists and its count stays 2.
    return mClasses.emplace(name, 0).second ? ClassRegistration::Registered : ClassRegistration::AlreadyExists;
}

bool LinuxWindowing::unregisterClass(const char* name) {
    const auto it = mClasses.find(name != nullptr ? name : "");
    // As on Windows: an unknown class, or one that still has windows, stays.
    if (it == mClasses.end() || it->second > 0) {
        return false;
    }
    mClasses.erase(it);
    return true;
}

bool LinuxWindowing::adjustWindowRect(WindowRect&, std::uint32_t, std::uint32_t) {
    // X windows are their client area; a window manager frames them outside.
    return true;
}

// The unnamed parameters, the styles and the position, have no effect here. The returned object
// belongs to this class until destroyWindow deletes it.
WindowHandle LinuxWindowing::createWindow(const char* className, const char* caption, std::uint32_t, std::uint32_t,
                                          std::int32_t, std::int32_t, std::int32_t width, std::int32_t height) {
    const auto cls = mClasses.find(className != nullptr ? className : "");
    if (cls == mClasses.end()) {
        return nullptr;
    }
    auto* window = new WindowObject();
    window->className = cls->first;
    window->caption = caption != nullptr ? caption : "";
    window->width = width;
    window->height = height;
    // The device context is part of the window object and points back at it, so it ends with the
    // window.
    window->dc.window = window;
    if (!createXWindow(*window, nullptr)) {
        delete window;
        return nullptr;
    }
    // Counted and listed only once the X window exists, so the failure path above has nothing to
    // undo but the allocation.
    ++cls->second;
    mWindows.insert(window);
    return window;
}

bool LinuxWindowing::isWindow(WindowHandle window) {
    // Compares the address without following it, so a null or already destroyed handle can be
    // asked about.
    return mWindows.count(window) != 0;
}

bool LinuxWindowing::destroyWindow(WindowHandle window) {
    // Taking the handle out of the set is also the validity check: a second destroy of the same
    // handle stops here, before the pointer is followed.
    if (mWindows.erase(window) == 0) {
        return false;
    }
    destroyXWindow(*window);
    const auto cls = mClasses.find(window->className);
    if (cls != mClasses.end()) {
        // Lets unregisterClass succeed once the last window of the class is gone. The name is read
        // from the window, so this has to come before the delete.
        --cls->second;
    }
    delete window;
    return true;
}

namespace {

// Depth counts the meaningful bits, while a pixel may take more room: a depth of 24 is commonly
// stored in 32 bits, and then a request for 32 matches. A depth that is not listed gives 0.
int bitsPerPixelOfDepth(Display* dpy, int depth) {
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(dpy, &count);
    int bits = 0;
    for (int i = 0; i < count; ++i) {
        if (formats[i].depth == depth) {
            bits = formats[i].bits_per_pixel;
        }
    }
    if (formats != nullptr) {
        XFree(formats);
    }
    return bits;
}

} // namespace

bool LinuxWindowing::changeDisplayMode(const DisplayModeRequest& mode) {
    Display* dpy = display();
    if (dpy == nullptr) {
        return false;
    }
    const ServerWait wait;
    const int screen = DefaultScreen(dpy);
    // The X screen's depth is fixed; only its size can change.
    if (static_cast<std::uint32_t>(bitsPerPixelOfDepth(dpy, DefaultDepth(dpy, screen))) != mode.bitsPerPixel) {
        return false;
    }
    const ::Window root = RootWindow(dpy, screen);
    XRRScreenConfiguration* config = XRRGetScreenInfo(dpy, root);
    if (config == nullptr) {
        return false;
    }
    int sizeCount = 0;
    // The sizes belong to config and must not be used after it is freed below.
    XRRScreenSize* sizes = XRRConfigSizes(config, &sizeCount);
    Rotation rotation = 0;
    const SizeID current = XRRConfigCurrentConfiguration(config, &rotation);
    bool changed = false;
    for (int i = 0; i < sizeCount; ++i) {
        if (static_cast<std::uint32_t>(sizes[i].width) == mode.width &&
            static_cast<std::uint32_t>(sizes[i].height) == mode.height) {
            // The current rotation is passed back in, so only the size changes. The index i is
            // what XRandR knows the size by.
            changed = XRRSetScreenConfig(dpy, config, root, i, rotation, CurrentTime) == Success;
            // Saved on the first successful change only. Going from 1920x1080 to 1280x720 and then
            // to 800x600 still restores 1920x1080.
            if (changed && !mModeChanged) {
                mModeChanged = true;
                mSavedSizeIndex = current;
                mSavedRotation = rotation;
            }
            break;
        }
    }
    XRRFreeScreenConfigInfo(config);
    return changed;
}

void LinuxWindowing::restoreDisplayMode() {
    Display* dpy = display();
    if (dpy == nullptr || !mModeChanged) {
        return;
    }
    const ServerWait wait;
    const ::Window root = DefaultRootWindow(dpy);
    // Fetched anew, because the server checks the configuration's timestamp and refuses one that
    // is out of date.
    XRRScreenConfiguration* config = XRRGetScreenInfo(dpy, root);
    if (config != nullptr) {
        XRRSetScreenConfig(dpy, config, root, static_cast<SizeID>(mSavedSizeIndex), mSavedRotation, CurrentTime);
        XRRFreeScreenConfigInfo(config);
    }
    // The next successful change saves its starting size again.
    mModeChanged = false;
}

MessageBoxAnswer LinuxWindowing::messageBox(const char* text, const char* caption, std::uint32_t type) {
    // No toolkit to ask with: tell the terminal and take the default button
    // (the first one), as a user pressing Enter would.
    std::fprintf(stderr, "%s: %s\n", caption != nullptr ? caption : "", text != nullptr ? text : "");
    // Only the low four bits are compared, so higher bits in type do not alter the answer. Any set
    // other than yes/no is answered with Ok.
    return (type & 0x0F) == kMessageBoxYesNo ? MessageBoxAnswer::Yes : MessageBoxAnswer::Ok;
}

void LinuxWindowing::showCursor(bool) {
    // The renderer's windows are never mapped, so the pointer is never hidden.
}

namespace {

// StructureNotifyMask brings the ConfigureNotify events that report a resize. ClientMessage needs
// no mask: it is delivered regardless.
constexpr long kShownEventMask =
    KeyPressMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | StructureNotifyMask | ExposureMask;

PointerButton buttonOf(unsigned int button) {
    switch (button) {
    case Button1:
        return PointerButton::Left;
    case Button2:
        return PointerButton::Middle;
    case Button3:
        return PointerButton::Right;
    default:
        return PointerButton::Unknown;
    }
}

// Gives one code per key for pollEvents, 0 meaning that the key is not reported. Keypad arrows and
// paging keys count as the main ones.
std::uint32_t keyOf(XKeyEvent& event) {
    char text[8] = {};
    KeySym keysym = NoSymbol;
    const int length = XLookupString(&event, text, sizeof text, &keysym, nullptr);
    switch (keysym) {
    case XK_Escape:
        return kKeyEscape;
    case XK_Left:
    case XK_KP_Left:
        return kKeyLeft;
    case XK_Right:
    case XK_KP_Right:
        return kKeyRight;
    case XK_Up:
    case XK_KP_Up:
        return kKeyUp;
    case XK_Down:
    case XK_KP_Down:
        return kKeyDown;
    case XK_Home:
    case XK_KP_Home:
        return kKeyHome;
    case XK_Page_Up:
    case XK_KP_Page_Up:
        return kKeyPageUp;
    case XK_Page_Down:
    case XK_KP_Page_Down:
        return kKeyPageDown;
    case XK_KP_Add:
        return '+';
    case XK_KP_Subtract:
        return '-';
    default:
        break;
    }
    // One printable ASCII character is passed on, letters in lower case: 'Q' is 81 - 65 + 97 =
    // 113, which is 'q', so Shift and Caps Lock make no difference to a letter. Control characters
    // such as Ctrl+A (0x01) fall through to 0.
    if (length == 1 && static_cast<unsigned char>(text[0]) >= 0x20 && static_cast<unsigned char>(text[0]) < 0x7F) {
        const auto c = static_cast<unsigned char>(text[0]);
        return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
    }
    return 0;
}

} // namespace

bool LinuxWindowing::showWindow(WindowHandle window) {
    Display* dpy = display();
    if (dpy == nullptr || !isWindow(window) || window->xwindow == 0) {
        return false;
    }
    const ServerWait wait;
    setLastXError(0);
    // Selected before mapping, so that events caused by the mapping itself are not missed.
    XSelectInput(dpy, window->xwindow, kShownEventMask);
    Atom deleteWindow = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    // With this protocol set, the window manager's close button sends a ClientMessage. Without it
    // the manager may cut the whole connection.
    XSetWMProtocols(dpy, window->xwindow, &deleteWindow, 1);
    XMapRaised(dpy, window->xwindow);
    if (syncFailed()) {
        return false;
    }
    window->shown = true;
    return true;
}

bool LinuxWindowing::setWindowCaption(WindowHandle window, const char* caption) {
    Display* dpy = display();
    if (dpy == nullptr || !isWindow(window) || window->xwindow == 0) {
        return false;
    }
    const ServerWait wait;
    // Kept in the object too, since createXWindow takes the title from there when the window is
    // made again.
    window->caption = caption != nullptr ? caption : "";
    XStoreName(dpy, window->xwindow, window->caption.c_str());
    // Sends the request without waiting for an answer, so true means sent, not accepted.
    XFlush(dpy);
    return true;
}

bool LinuxWindowing::getClientSize(WindowHandle window, std::int32_t& width, std::int32_t& height) {
    Display* dpy = display();
    if (dpy == nullptr || !isWindow(window) || window->xwindow == 0) {
        return false;
    }
    const ServerWait wait;
    XWindowAttributes attributes{};
    // Asks the server, because the size in the object changes only when pollEvents meets a
    // ConfigureNotify. On failure width and height are left untouched.
    if (XGetWindowAttributes(dpy, window->xwindow, &attributes) == 0) {
        return false;
    }
    width = attributes.width;
    height = attributes.height;
    return true;
}

// Appends to events and does not clear it; the caller empties the list between polls if it wants
// only new ones.
void LinuxWindowing::pollEvents(WindowHandle window, std::vector<WindowEvent>& events) {
    Display* dpy = display();
    if (dpy == nullptr) {
        // A lost server cannot show the window any longer: as if closed.
        events.push_back(WindowEvent{WindowEventType::Close});
        return;
    }
    if (!isWindow(window) || !window->shown) {
        return;
    }
    const ServerWait wait;
    // Only looks the atom up: a shown window has been through showWindow, which created it.
    const Atom deleteWindow = XInternAtom(dpy, "WM_DELETE_WINDOW", True);
    // XPending sends buffered requests and reads what has arrived but does not block, so
    // XNextEvent has an event waiting.
    while (XPending(dpy) > 0) {
        XEvent event{};
        XNextEvent(dpy, &event);
        // The queue belongs to the connection, not to a window; events for other windows are taken
        // out and dropped.
        if (event.xany.window != window->xwindow) {
            continue;
        }
        WindowEvent out;
        switch (event.type) {
        case ClientMessage:
            if (event.xclient.format == 32 && static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) {
                out.type = WindowEventType::Close;
                events.push_back(out);
            }
            break;
        case ConfigureNotify:
            // A mere move also arrives as ConfigureNotify. At 800x600 it yields nothing, while a
            // change to 1024x768 yields one Resize with x 1024 and y 768.
            if (event.xconfigure.width != window->width || event.xconfigure.height != window->height) {
                window->width = event.xconfigure.width;
                window->height = event.xconfigure.height;
                out.type = WindowEventType::Resize;
                out.x = window->width;
                out.y = window->height;
                events.push_back(out);
            }
            break;
        case ButtonPress:
        case ButtonRelease:
            out.x = event.xbutton.x;
            out.y = event.xbutton.y;
            if (event.xbutton.button == Button4 || event.xbutton.button == Button5) {
                // X reports each wheel step as a press and a release of a button.
                if (event.type == ButtonPress) {
                    out.type = WindowEventType::Wheel;
                    out.wheelSteps = event.xbutton.button == Button4 ? 1 : -1;
                    events.push_back(out);
                }
                break;
            }
            out.type = event.type == ButtonPress ? WindowEventType::PointerDown : WindowEventType::PointerUp;
            out.button = buttonOf(event.xbutton.button);
            // Further buttons, such as the side buttons of a mouse, are dropped.
            if (out.button != PointerButton::Unknown) {
                events.push_back(out);
            }
            break;
        case MotionNotify:
            out.type = WindowEventType::PointerMove;
            out.x = event.xmotion.x;
            out.y = event.xmotion.y;
            events.push_back(out);
            break;
        case KeyPress:
            out.type = WindowEventType::Key;
            out.key = keyOf(event.xkey);
            if (out.key != 0) {
                events.push_back(out);
            }
            break;
        default:
            break;
        }
    }
    // The connection can fail while the loop runs. The list may then hold two Close events, if the
    // user had closed the window as well.
    if (displayLost()) {
        events.push_back(WindowEvent{WindowEventType::Close});
    }
}

bool LinuxWindowing::displayLost() {
    // The qualified name is needed: a plain displayLost() would find this method and call itself
    // without end.
    return linux_backend::displayLost();
}

std::uint32_t LinuxWindowing::currentThreadId() {
    // The kernel's id of the thread, which differs between the threads of one process.
    return static_cast<std::uint32_t>(gettid());
}

} // namespace linux_backend
} // namespace norvo::os
