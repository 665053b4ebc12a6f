#pragma once
// What a nav mesh is baked for: the agent it must fit and the voxel grid it is measured on.
// Lengths in metres, the slope in degrees, the region area in square metres.

#include <string>

namespace engine {

struct NavMeshBuildSettings {
    float agentRadius = 0.5f;    // walls are kept this far from the mesh's edge
    float agentHeight = 2.0f;    // clearance needed under ceilings and overhangs
    float agentMaxClimb = 0.4f;  // highest step walked up or down
    float agentMaxSlope = 45.0f;
    float cellSize = 0.2f;  // horizontal voxel size: the mesh's precision, and its bake cost
    float cellHeight = 0.1f;
    float minRegionArea = 2.0f;  // islands smaller than this (box tops, slivers) are dropped

    // The same settings brought into the ranges the baker can work with; `problems` lists, one per
    // line, the fields that were out of range and what was used instead.
    NavMeshBuildSettings Sanitized(std::string* problems = nullptr) const;
};

}  // namespace engine
