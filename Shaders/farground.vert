#version 330

// The ground where a grid cell covers so few pixels that the sand's grain
// averages out, and the sky above its horizon, built for one way each
// (FAR_WAY, defined by the game after this line): the sand's mean colour lit
// from a light baked once per grid vertex (0), or lit once per vertex here
// where no light was baked (1); the sky (2), a haze graded by `tex.y`. Same
// inputs as shader.vert, so that it draws from the same vertex buffers.
#ifndef FAR_WAY
#define FAR_WAY 0
#endif

in vec3 pos;
in vec2 tex;
in vec3 nor;
in mat4 M;
in mat4 N;
in vec4 tint;

uniform mat4 P;
uniform mat4 V;

#if FAR_WAY == 0
// The baked light's texels per grid line: the texture holds one texel a grid
// vertex in its top-left corner.
uniform float lightScale;
out vec2 lightCoord;
#elif FAR_WAY == 1
uniform vec3 lightPos;
uniform vec4 sandMean;
out vec3 colour;
#else
uniform vec3 horizonColour;
uniform vec3 zenithColour;
out vec3 colour;
#endif

void main() {
  vec4 world = M * vec4(pos, 1.0);
  gl_Position = P * (V * world);
#if FAR_WAY == 0
  lightCoord = (tex + 0.5) * lightScale;
#elif FAR_WAY == 1
  vec3 normal = mat3(N) * nor;
  float len = length(normal);
  float diffuse = len > 0.0 ? abs(dot(normal / len, normalize(lightPos - world.xyz))) : 1.0;
  float light = 0.45 + 0.6 * diffuse;
  colour = min(sandMean.rgb * tint.rgb * light, vec3(1.0));
#else
  colour = mix(horizonColour, zenithColour, clamp(tex.y, 0.0, 1.0));
#endif
}
