#version 330

#ifndef FAR_WAY
#define FAR_WAY 0
#endif

out vec4 fragColour;

#if FAR_WAY == 0
uniform sampler2D light;  // the diffuse share of the light at each grid vertex
uniform vec4 sandMean;
in vec2 lightCoord;

void main() {
  // The light of shader.frag's formula, interpolated between the grid's
  // vertices however few of them the triangles keep.
  float light = 0.45 + 0.6 * texture(light, lightCoord).r;
  fragColour = vec4(min(sandMean.rgb * light, vec3(1.0)), 1.0);
}
#else
in vec3 colour;

void main() { fragColour = vec4(colour, 1.0); }
#endif
