// The scene of Box2DSceneRunner.h against whichever Box2D this library is built with; ORVEX_RUNNER
// names the entry points (Patched or Stock).
#include "Box2DSceneRunner.h"

#include <box2d/box2d.h>

// Builds, steps and deletes a Box2D world of stacked boxes behind untyped pointers, under function
// names assembled by macro.
#define ORVEX_JOIN3(a, b, c) a##b##c
// The extra level lets ORVEX_RUNNER expand before ## pastes it.
#define ORVEX_JOIN(a, b, c) ORVEX_JOIN3(a, b, c)
#define ORVEX_NAME(prefix, name) ORVEX_JOIN(Orvex, prefix, name)

void* ORVEX_NAME(ORVEX_RUNNER, Box2DCreate)(int boxes) {
  auto* world = new b2World(b2Vec2(0.0f, -9.81f));
  b2BodyDef groundDef;
  b2Body* ground = world->CreateBody(&groundDef);
  b2EdgeShape floor;
  floor.SetTwoSided(b2Vec2(-100.0f, 0.0f), b2Vec2(100.0f, 0.0f));
  ground->CreateFixture(&floor, 0.0f);
  b2PolygonShape box;
  box.SetAsBox(0.4f, 0.4f);
  for (int i = 0; i < boxes; ++i) {
    b2BodyDef def;
    def.type = b2_dynamicBody;
    // Forty to a row, 1 m apart: box 85 starts at (-15, 2.5). Boxes are 0.8 wide, so they start
    // 0.2 apart.
    def.position.Set(-20.0f + static_cast<float>(i % 40), 0.5f + static_cast<float>(i / 40));
    world->CreateBody(&def)->CreateFixture(&box, 1.0f);
  }
  return world;
}

void ORVEX_NAME(ORVEX_RUNNER, Box2DStep)(void* scene) { static_cast<b2World*>(scene)->Step(1.0f / 60.0f, 8, 3); }

// Deleting the world frees its bodies and fixtures too.
void ORVEX_NAME(ORVEX_RUNNER, Box2DDestroy)(void* scene) { delete static_cast<b2World*>(scene); }
