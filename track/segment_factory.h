#pragma once
// The hook through which generated track content hands each freshly built segment template to
// the track code: the content side builds the geometry, the connection point and the start
// position, then calls this so the track code can add its Segment component and fill its fields
// (type, track index, segment index, the far-end connection point).

#include <functional>

#include "core/data/track_props.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

using SegmentFactory = std::function<void(engine::GameObject& root, SegmentType type, int trackIndex, int index,
                                          engine::Transform* connectionPoint)>;
