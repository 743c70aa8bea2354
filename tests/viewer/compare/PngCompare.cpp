// norvo_png_compare A.png B.png MAX: whether two pictures have the same size
// and every channel within MAX of each other (exit 0), or not (exit 1; 2 when
// a file cannot be read). Says how many pixels differ and by how much, so a
// test script can show it.

#include "os/Images.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: norvo_png_compare A.png B.png MAX-CHANNEL-DIFFERENCE\n");
        return 2;
    }
    norvo::os::Image a;
    norvo::os::Image b;
    std::string error;
    if (!norvo::os::Images::instance().readPng(argv[1], a, error) ||
        !norvo::os::Images::instance().readPng(argv[2], b, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    const int allowed = std::atoi(argv[3]);
    if (a.mWidth != b.mWidth || a.mHeight != b.mHeight || a.mChannels != b.mChannels) {
        std::printf("sizes differ: %dx%dx%d and %dx%dx%d\n", a.mWidth, a.mHeight, a.mChannels, b.mWidth, b.mHeight,
                    b.mChannels);
        return 1;
    }
    const std::size_t channels = static_cast<std::size_t>(a.mChannels);
    std::size_t differing = 0;
    int largest = 0;
    for (std::size_t p = 0; p < a.mPixels.size(); p += channels) {
        int pixel = 0;
        for (std::size_t c = 0; c < channels; ++c) {
            pixel = std::max(pixel, std::abs(int{a.mPixels[p + c]} - int{b.mPixels[p + c]}));
        }
        differing += pixel != 0 ? 1 : 0;
        largest = std::max(largest, pixel);
    }
    std::printf("%zu of %zu pixels differ, by at most %d\n", differing, a.mPixels.size() / channels, largest);
    return largest <= allowed ? 0 : 1;
}
