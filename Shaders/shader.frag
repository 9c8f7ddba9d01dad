#version 330

uniform sampler2D tex;
// Over a kept picture of the ground the depth buffer holds only what the
// battle drew: a fragment at or behind the ground's kept depth is left out,
// as the depth test would leave it out had the ground been drawn in the
// frame. `overKeptGround` is 1 in such a frame, `depthTested` 0 while the
// scene draws without the depth test.
uniform sampler2D keptDepth;
uniform float overKeptGround;
uniform float depthTested;

in vec2 texCoord;
in vec3 normal;
in vec3 toLight;
flat in vec4 colour;

out vec4 fragColour;

void main() {
  if (overKeptGround * depthTested > 0.5 && gl_FragCoord.z >= texelFetch(keptDepth, ivec2(gl_FragCoord.xy), 0).r)
    discard;
  vec4 texel = texture(tex, texCoord);
  // Textures arrive with premultiplied alpha while the scene blends with
  // source alpha: undo the premultiplication so that edges keep their colour.
  if (texel.a > 0.0) texel.rgb /= texel.a;
  // Two-sided diffuse light from lightPos over a soft ambient, so that thin
  // sheets (the flag) and camera-facing quads are lit from either side.
  float len = length(normal);
  float diffuse = len > 0.0 ? abs(dot(normal / len, normalize(toLight))) : 1.0;
  float light = 0.45 + 0.6 * diffuse;
  vec4 c = texel * colour;
  fragColour = vec4(min(c.rgb * light, vec3(1.0)), c.a);
}
