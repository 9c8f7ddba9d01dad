#pragma once

#include "Engine/PhysicsObject.h"
#include "Engine/TriangleMeshCollider.h"

const int MAX_STATIC_MESHES = 10;
const int MAX_DYNAMIC_MESHES = 10000;

// The registries of static triangle meshes and dynamic bodies, advanced by one
// Update per frame. The world owns neither; owners unregister a body before
// deleting it.
class PhysicsWorld {
 public:
  int currentStaticColliders;
  TriangleMeshCollider** staticColliders;
  int currentDynamicObjects;
  // Slots below currentDynamicObjects; during Update a slot whose body was
  // removed holds nullptr until the step ends.
  PhysicsObject** dynamicObjects;

  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  void AddStaticCollider(TriangleMeshCollider* collider);
  void AddDynamicObject(PhysicsObject* object);
  // The last registered body takes the removed one's slot. During Update the
  // slot is emptied at once and refilled when the step ends.
  void RemoveDynamicObject(PhysicsObject* object);
  void Update(float dt);

 private:
  bool updating = false;
  int emptiedSlots = 0;

  void fillEmptiedSlots();
};
