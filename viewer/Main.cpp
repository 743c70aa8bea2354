// norvo-view: draws the meshes of an object-stream file into a PNG image.

#include "core/Appender.h"
#include "core/Logger.h"
#include "os/Arguments.h"
#include "viewer/Viewer.h"

#include <iostream>
#include <string>

#if defined(_WIN32)
namespace {

// On Windows the engine log goes to the debugger output only; the viewer's
// user reads it on the error stream, as on Linux (runViewer chooses which
// levels pass: errors always, the rest with --verbose).
class ErrorStreamAppender : public logging::Appender {
public:
    using Appender::Appender;
    void write(const logging::LoggingEvent& event) override {
        std::string text;
        layout()->format(event, text);
        std::cerr << text << std::flush;
    }
};

} // namespace
#endif

int main(int argc, char** argv) {
#if defined(_WIN32)
    logging::engineLog().addAppender(
        new ErrorStreamAppender(new logging::SimpleLayout(logging::SimpleLayout::ALL, 43)));
#endif
    return norvo::viewer::runViewer(norvo::os::programArguments(argc, argv), std::cout, std::cerr);
}
