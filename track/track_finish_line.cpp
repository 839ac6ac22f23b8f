#include "track/track_finish_line.h"

#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"
#include "platform/physics/collider.h"

void TrackFinishLine::OnTriggerEnter(physics::Collider& other) {
    if (!triggerMask.Contains(other.gameObject().layer)) return;
    // Only the scene the line was streamed into: another scene's listener has its own track.
    for (engine::GameObject* rootObject : gameObject().scene().rootGameObjects()) {
        for (TrackFinishListener* listener : rootObject->GetComponentsInChildren<TrackFinishListener>()) {
            listener->Crossed.Invoke();
        }
    }
}
