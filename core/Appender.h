#pragma once
// Destinations of log events.

#include "core/Layout.h"
#include "os/System.h"

#include <cstdint>

namespace logging {

class Appender {
public:
    // Takes ownership of the layout; an appender without one writes nothing.
    explicit Appender(Layout* layout) : mLayout(layout) {}
    Appender(const Appender&) = delete;
    Appender& operator=(const Appender&) = delete;
    virtual ~Appender() { delete mLayout; }

    virtual void write(const LoggingEvent& event) = 0;

    void append(std::int32_t level, std::int32_t elapsedMs, const char* message,
                const core::Exception* exception);

protected:
    Layout* layout() const { return mLayout; }

private:
    Layout* mLayout;
};

// Writes each formatted line to the debugger output.
class SimpleAppender : public Appender {
public:
    explicit SimpleAppender(Layout* layout, norvo::os::System& system = norvo::os::System::instance())
        : Appender(layout), mSystem(&system) {}

    void write(const LoggingEvent& event) override;

private:
    norvo::os::System* mSystem;
};

} // namespace logging
