#include "Engine/PhysicsWorld.h"

#include <cassert>

PhysicsWorld::PhysicsWorld()
    : currentStaticColliders(0),
      staticColliders(new TriangleMeshCollider*[MAX_STATIC_MESHES]()),
      currentDynamicObjects(0),
      dynamicObjects(new PhysicsObject*[MAX_DYNAMIC_MESHES]()) {}

PhysicsWorld::~PhysicsWorld() {
  delete[] staticColliders;
  delete[] dynamicObjects;
}

void PhysicsWorld::AddStaticCollider(TriangleMeshCollider* collider) {
  assert(currentStaticColliders < MAX_STATIC_MESHES);
  staticColliders[currentStaticColliders++] = collider;
}

void PhysicsWorld::AddDynamicObject(PhysicsObject* object) {
  assert(currentDynamicObjects < MAX_DYNAMIC_MESHES);
  dynamicObjects[currentDynamicObjects++] = object;
}

void PhysicsWorld::RemoveDynamicObject(PhysicsObject* object) {
  if (currentDynamicObjects == 0 || object == nullptr) return;
  for (int k = 0; k < currentDynamicObjects; ++k) {
    if (dynamicObjects[k] != object) continue;
    if (updating) {
      // Bodies do not move while a step walks the array: the slot stays empty
      // until the step ends.
      dynamicObjects[k] = nullptr;
      ++emptiedSlots;
    } else {
      dynamicObjects[k] = dynamicObjects[currentDynamicObjects - 1];
      --currentDynamicObjects;
    }
    return;
  }
}

void PhysicsWorld::fillEmptiedSlots() {
  // Each empty slot, from the front, takes the last registered body; a
  // single removal ends like an immediate one.
  for (int k = 0; k < currentDynamicObjects && emptiedSlots > 0; ++k) {
    while (dynamicObjects[k] == nullptr && k < currentDynamicObjects) {
      dynamicObjects[k] = dynamicObjects[currentDynamicObjects - 1];
      dynamicObjects[currentDynamicObjects - 1] = nullptr;
      --currentDynamicObjects;
      --emptiedSlots;
    }
  }
  emptiedSlots = 0;
}

void PhysicsWorld::Update(float dt) {
  updating = true;
  // The counts are read at every loop test: bodies registered by a callback
  // take part in the rest of this step. A body removed by a callback is never
  // touched again in this step.
  for (int i = 0; i < currentDynamicObjects; ++i) {
    PhysicsObject* A = dynamicObjects[i];
    if (A == nullptr || !A->active) continue;
    if (!A->ignoreGravity && !A->kinematic) {
      A->ApplyForce(Tesk::vec3(0, (float)((double)A->mass * -9.81), 0));
    }
    for (int j = i + 1; j < currentDynamicObjects && dynamicObjects[i] == A; ++j) {
      PhysicsObject* B = dynamicObjects[j];
      if (B == nullptr || !B->active || !A->Overlaps(*B)) continue;
      // The report of HandleCollision, with A's callback skipped when B's
      // callback has removed A (A may be gone by then).
      const COLLIDING_OBJECT typeB = B->type;
      void* ownerB = B->owner;
      B->callback(A->type, A->owner);
      if (dynamicObjects[i] == A) A->callback(typeB, ownerB);
    }
    for (int k = 0; k < currentStaticColliders && dynamicObjects[i] == A; ++k) {
      A->HandleCollision(staticColliders[k], dt);
    }
    if (dynamicObjects[i] == A && !A->kinematic) A->Integrate(dt);
  }
  updating = false;
  if (emptiedSlots > 0) fillEmptiedSlots();
}
