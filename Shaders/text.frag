#version 330

// The glyph atlas holds coverage in its red channel.
uniform sampler2D tex;

in vec2 atlasCoord;
in vec4 colour;

out vec4 fragColour;

void main() {
  float coverage = texture(tex, atlasCoord).r;
  fragColour = vec4(colour.rgb, colour.a * coverage);
}
