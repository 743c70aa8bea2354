#pragma once
// A skin of two bones for the pixel square: the vertices of the bottom edge
// (0 and 1) follow bone 0, those of the top edge (2 and 3) bone 1. The bones
// are parentless frames at rest, updated once; move `top` to lean the square.

#include "core/SmartPtr.h"
#include "geometry/AttributeValues.h"
#include "model/BoneFrames.h"
#include "model/Skin.h"
#include "model/SkinData.h"
#include "scene/Frame.h"
#include "PixelSquare.h"

#include <cstdint>

namespace norvo::testing {

struct TwoBoneSkin {
    ::core::SmartPtr<scene::Frame> root{new scene::Frame("root")};
    ::core::SmartPtr<scene::Frame> bottom{new scene::Frame("bottom")};
    ::core::SmartPtr<scene::Frame> top{new scene::Frame("top")};
    ::core::SmartPtr<geometry::Skin> skin{new geometry::Skin};

    TwoBoneSkin() {
        using geometry::VertexAttribute;
        for (scene::Frame* frame : {root.get(), bottom.get(), top.get()}) {
            frame->update(0.0f, false);
        }
        ::core::SmartPtr<geometry::BoneFrames> frames(new geometry::BoneFrames);
        frames->setCount(2);
        frames->setFrame(0, bottom.get());
        frames->setFrame(1, top.get());
        ::core::SmartPtr<geometry::SkinData> skinData(new geometry::SkinData);
        skinData->setBoneCount(2);
        setStoredValues<std::uint8_t>(skinData->getBoneIndices(), 1, VertexAttribute::FORMAT_UINT8, {0, 0, 1, 1},
                                      VertexAttribute::STORAGE_KEEP_HOST);
        skin->setSkinningMode(geometry::Skin::SKIN_POSITIONS);
        skin->setRootParent(root.get());
        skin->setBoneFrames(frames.get());
        skin->setSkinData(skinData.get());
        skin->allocatePalette();
    }
};

} // namespace norvo::testing
