/*
 * Builds one GL program from two shader sources, compiling each stage on its own and passing 0 up
 * when one fails. Needs a current GL context.
 */
#include "gl_reference_program.h"

namespace platform::gpu {

const char kReferenceSampleFragment[] = R"(#version 330 core
in vec2 vUv;
uniform sampler2D s0;
out vec4 oColor;
void main() { oColor = texture(s0, vUv); }
)";

namespace {

GLuint Compile(GLenum kind, const char* source) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  return ok ? s : (glDeleteShader(s), 0u);
}

}  // namespace

GLuint BuildReferenceProgram(const char* vertex, const char* fragment) {
  GLuint vs = Compile(GL_VERTEX_SHADER, vertex), fs = Compile(GL_FRAGMENT_SHADER, fragment);
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Only marks the shaders for deletion: they stay attached and are freed together with the
  // program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  return program;
}

}  // namespace platform::gpu
