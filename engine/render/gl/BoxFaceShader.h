#pragma once
// The vertex shader that draws single faces of the box mesh for static groups: one instance record
// per face, the face named by the record's colour alpha (opaque records have no other use for it),
// six vertices per face from gl_VertexID. The box's corners, normals and index order are written into
// the source as constants, and the arithmetic is the mesh shader's own, line for line, so that a face
// gives exactly the pixels it gives as part of the whole box. It pairs with shaders::kMeshFragment.

#include <string>

namespace engine::render {

std::string BoxFaceVertexShader();

}  // namespace engine::render
