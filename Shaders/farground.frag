#version 330

uniform sampler2D light;  // the diffuse share of the light at each grid vertex
uniform vec4 sandMean;
uniform int mode;

in vec3 colour;
in vec2 lightCoord;

out vec4 fragColour;

void main() {
  if (mode == 0) {
    // The light of shader.frag's formula, interpolated between the grid's
    // vertices however few of them the triangles keep.
    float light = 0.45 + 0.6 * texture(light, lightCoord).r;
    fragColour = vec4(min(sandMean.rgb * light, vec3(1.0)), 1.0);
  } else {
    fragColour = vec4(colour, 1.0);
  }
}
