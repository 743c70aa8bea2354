#pragma once
// norvo-view: draws a scene file into a PNG image.

#include <ostream>
#include <string>
#include <vector>

namespace norvo::viewer {

// Exit statuses.
inline constexpr int kStatusOk = 0;
inline constexpr int kStatusUsage = 1;
inline constexpr int kStatusUnreadableScene = 2;
inline constexpr int kStatusNoImage = 3;
// The scene holds no mesh, or none of its meshes could be drawn: nothing is
// written rather than a picture of the clear colour alone.
inline constexpr int kStatusNothingDrawn = 4;

// Runs norvo-view with args (the arguments after the program name): what it
// drew goes to out, problems to err. Returns the exit status.
int runViewer(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace norvo::viewer
