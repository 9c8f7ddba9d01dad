#pragma once

#include <set>

#include <Tesk/Math.h>

#include "ParticleSystem.h"

// The particle systems drawn by the frame loop (the explosions), and the
// vertex layouts for whoever builds particle systems. Systems are not owned.
class ParticleRenderer {
 public:
  std::set<ParticleSystem*> systems;
  Tesk::VertexStructure** vertexStructures;

  explicit ParticleRenderer(Tesk::VertexStructure** vertexStructures);

  // Adding a system twice keeps one entry; removing an absent one does nothing.
  void add(ParticleSystem* system);
  void remove(ParticleSystem* system);
  // Every system draws itself, in the set's order.
  void render(int unit, const Tesk::mat4& V, int vLocation);
};
