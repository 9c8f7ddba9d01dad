#version 330

// The far terrain, where a grid cell covers so few pixels that the sand's
// grain averages out: the sand's mean colour, lit once per vertex by the
// scene's light as shader.frag lights every pixel. Same inputs as shader.vert,
// so that it draws from the same vertex buffers.
in vec3 pos;
in vec2 tex;
in vec3 nor;
in mat4 M;
in mat4 N;
in vec4 tint;

uniform mat4 P;
uniform mat4 V;
uniform vec3 lightPos;
uniform vec4 sandMean;

out vec3 colour;

void main() {
  vec4 world = M * vec4(pos, 1.0);
  gl_Position = P * (V * world);
  vec3 normal = mat3(N) * nor;
  float len = length(normal);
  float diffuse = len > 0.0 ? abs(dot(normal / len, normalize(lightPos - world.xyz))) : 1.0;
  float light = 0.45 + 0.6 * diffuse;
  colour = min(sandMean.rgb * tint.rgb * light, vec3(1.0));
}
