/*
 * Builds the callback that turns a bare template root into a Segment the loader can identify and
 * join to its neighbours.
 */
#include "track/segment_component_factory.h"

#include <string>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"
#include "track/segment.h"

SegmentFactory MakeSegmentFactory() {
    return
        [](engine::GameObject& root, SegmentType type, int trackIndex, int index, engine::Transform* connectionPoint) {
            Segment& segment = root.AddComponent<Segment>();
            segment.SegmentID = {trackIndex, index};
            segment.type = type;
            segment.segmentPrefab = root.name;
            if (connectionPoint) {
                // Stored in the root's own coordinates, so WorldConnectionPoint stays right
                // wherever the segment is later placed.
                segment.connectionPoint = root.transform().InverseTransformPoint(connectionPoint->position());
            } else {
                engine::Debug::LogError("segment " + root.name +
                                        ": no connection point; the next segment starts at its origin");
            }
        };
}
