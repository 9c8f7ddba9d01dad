#version 330

// Mesh vertices and per-instance records (model matrix, normal matrix, tint).
in vec3 pos;
in vec2 tex;
in vec3 nor;
in mat4 M;
in mat4 N;
in vec4 tint;

uniform mat4 P;
uniform mat4 V;
uniform vec3 lightPos;

out vec2 texCoord;
out vec3 normal;
out vec3 toLight;
flat out vec4 colour;  // the tint of the instance: the same at every vertex

void main() {
  vec4 world = M * vec4(pos, 1.0);
  gl_Position = P * (V * world);
  texCoord = tex;
  normal = mat3(N) * nor;
  toLight = lightPos - world.xyz;
  colour = tint;
}
