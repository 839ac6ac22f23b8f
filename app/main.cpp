#include "platform/engine/log.h"

int main() {
    engine::Debug::Log("tarnwick: starting");
    return 0;
}
