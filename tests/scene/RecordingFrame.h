#pragma once
// A leaf that notes the inheritance steps it is asked for, in a shared log.

#include "scene/Frame.h"

#include <string>
#include <utility>
#include <vector>

namespace norvo::test {

class RecordingFrame : public scene::Frame {
public:
    RecordingFrame(std::string name, std::vector<std::string>& log) : Frame(std::move(name)), mLog(log) {}
    void updateProperties() override {
        mLog.push_back(getName() + ".properties");
        Frame::updateProperties();
    }
    void updateEffects() override {
        mLog.push_back(getName() + ".effects");
        Frame::updateEffects();
    }

private:
    std::vector<std::string>& mLog;
};

} // namespace norvo::test
