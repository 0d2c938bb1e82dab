/*
 * Each draw moves the state along by one word and returns the new last one, and every run starts
 * from the same seed.
 */
#include "Runtime/Physics/ClothRandom.h"

ClothRandom ClothRandom::Seeded() {
  ClothRandom r;
  r.x = 1;
  r.y = r.x * 1812433253u + 1u;
  r.z = r.y * 1812433253u + 1u;
  r.w = r.z * 1812433253u + 1u;
  return r;
}

uint32_t ClothRandom::Next() {
  const uint32_t t = x ^ (x << 11);
  x = y;
  y = z;
  z = w;
  w = w ^ (w >> 19) ^ t ^ (t >> 8);
  return w;
}

ClothRandom& GetClothRandom() {
  static ClothRandom random = ClothRandom::Seeded();
  return random;
}
