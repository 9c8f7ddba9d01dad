#version 330

in vec3 vertexPosition;
in vec2 texPosition;
in vec4 vertexColor;

uniform mat4 projectionMatrix;

out vec2 atlasCoord;
out vec4 colour;

void main() {
  gl_Position = projectionMatrix * vec4(vertexPosition, 1.0);
  atlasCoord = texPosition;
  colour = vertexColor;
}
