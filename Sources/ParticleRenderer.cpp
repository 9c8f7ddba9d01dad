/*
 * Holds bare pointers to particle systems and draws each in turn, so a system must be removed
 * before it is destroyed.
 */
#include "ParticleRenderer.h"

ParticleRenderer::ParticleRenderer(Tesk::VertexStructure** vertexStructures) : vertexStructures(vertexStructures) {}

void ParticleRenderer::add(ParticleSystem* system) { systems.insert(system); }

void ParticleRenderer::remove(ParticleSystem* system) { systems.erase(system); }

void ParticleRenderer::render(int unit, const Tesk::mat4& V, int vLocation) {
  for (ParticleSystem* system : systems) system->render(unit, vLocation, V);
}
