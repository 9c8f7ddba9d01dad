#pragma once

#include <Tesk/Math.h>

// A compact copy of the terrain heights that answers how high the ground is
// at a point (x, z). Sample (c, r) is entry c + r * columns. The level fills
// the arrays with a row stride of `columns` although a terrain row has one
// vertex more, so the rows of samples run one vertex behind the grid rows;
// the tanks are placed on these heights, so they are kept as they are.
// Owns its arrays.
struct HeightField {
  float* heights;
  Tesk::vec3* normals;
  int columns;  // samples per row, also the row stride
  int rows;
  float width;  // extent along x
  float depth;  // extent along z
  int count;    // entries in heights and normals

  HeightField(float* heights, Tesk::vec3* normals, int columns, int rows, float width, float depth, int count);
  ~HeightField();
  HeightField(const HeightField&) = delete;
  HeightField& operator=(const HeightField&) = delete;

  // The ground height at world (x, z); -10 outside the field and for NaN.
  float heightAt(float x, float z) const;
  // The unit ground normal at world (x, z): the normals of the four samples
  // around the point, one per grid point 1.2 apart (width / columns), blended
  // by its place between them. Points beyond the field take the normal at its
  // nearest edge; NaN and a field without normals get the upright (0, 1, 0).
  Tesk::vec3 normalAt(float x, float z) const;

 private:
  // The entry of sample (c, r), kept within the array.
  long entry(long c, long r) const;
  // heights[c + r * columns], the index kept within the array.
  float sample(int c, int r) const;
};
