#version 330

// The ground where a grid cell covers so few pixels that the sand's grain
// averages out: the sand's mean colour, lit from a light baked once per grid
// vertex (mode 0), or once per vertex here (mode 1) where no light was baked;
// and the sky above the far ground's horizon (mode 2), a haze graded by
// `tex.y`. Same inputs as shader.vert, so that it draws from the same vertex
// buffers.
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
uniform int mode;
// The baked light's texels per grid line: the texture holds one texel a grid
// vertex in its top-left corner.
uniform float lightScale;
uniform vec3 horizonColour;
uniform vec3 zenithColour;

out vec3 colour;
out vec2 lightCoord;

void main() {
  vec4 world = M * vec4(pos, 1.0);
  gl_Position = P * (V * world);
  lightCoord = (tex + 0.5) * lightScale;
  if (mode == 1) {
    vec3 normal = mat3(N) * nor;
    float len = length(normal);
    float diffuse = len > 0.0 ? abs(dot(normal / len, normalize(lightPos - world.xyz))) : 1.0;
    float light = 0.45 + 0.6 * diffuse;
    colour = min(sandMean.rgb * tint.rgb * light, vec3(1.0));
  } else if (mode == 2) {
    colour = mix(horizonColour, zenithColour, clamp(tex.y, 0.0, 1.0));
  } else {
    colour = vec3(0.0);
  }
}
