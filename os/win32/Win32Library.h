#pragma once
// An optional system library, loaded by name at run time and kept for the
// process. The executable does not import it, so the program still starts on
// a system that lacks it; only the calls that need it fail.

#include <initializer_list>
#include <string>

namespace norvo::os::win32 {

class Win32Library {
public:
    // Loads the library and checks that it exports every required name; a
    // library without one of them counts as missing. The reason is kept in
    // error().
    explicit Win32Library(const char* name, std::initializer_list<const char*> required = {});
    // Never unloaded: entry points handed out stay valid for the process.
    ~Win32Library() = default;
    Win32Library(const Win32Library&) = delete;
    Win32Library& operator=(const Win32Library&) = delete;

    bool loaded() const { return mModule != nullptr; }
    const char* name() const { return mName; }
    // "Unable to load d3d9.dll: <the system's reason>" or "d3d9.dll lacks
    // Direct3DCreate9"; empty once loaded.
    const std::string& error() const { return mError; }

    // An exported entry point, or null when the library or the export is missing.
    void* symbol(const char* symbolName) const;
    template <typename Function>
    Function function(const char* symbolName) const {
        return reinterpret_cast<Function>(symbol(symbolName));
    }

private:
    const char* mName;
    void* mModule = nullptr;
    std::string mError;
};

// The system's text for an error code, without the trailing line break;
// empty when the system has none.
std::string systemErrorText(unsigned long code);

} // namespace norvo::os::win32
