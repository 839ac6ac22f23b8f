#pragma once
// The track code's side of the segment hook: adds the Segment component to a freshly built
// segment template and fills its identity, type and connection point.

#include "track/segment_factory.h"

SegmentFactory MakeSegmentFactory();
