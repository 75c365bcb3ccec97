// The pixel programs: the seven shaders of the draw modes and one program
// that stands in for the fixed texture-stage operations.
#include "platform/gl_programs.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/gl_frame_list.h"
#include "platform/gl_internal.h"

namespace platform::gpu {

namespace {

// Positions are screen pixels with pixel centres on integers; +0.5 puts the
// centres where GL has them. Row 0 is the top row of every target, so there
// is no flip here (the present blit flips once).
const char kVertexShader[] = R"(#version 330 core
layout(location = 0) in vec4 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv0;
layout(location = 3) in vec2 aUv1;
layout(location = 4) in vec2 aUv2;
layout(location = 5) in vec2 aUv3;
uniform vec2 uTargetSize;
out vec4 vColor;
out vec2 vUv0;
out vec2 vUv1;
out vec2 vUv2;
out vec2 vUv3;
void main() {
  gl_Position = vec4((aPos.xy + 0.5) * 2.0 / uTargetSize - 1.0, 0.0, 1.0);
  vColor = aColor;
  vUv0 = aUv0;
  vUv1 = aUv1;
  vUv2 = aUv2;
  vUv3 = aUv3;
}
)";

#define KESTO_FRAGMENT_HEADER \
  "#version 330 core\n"       \
  "in vec4 vColor;\n"         \
  "in vec2 vUv0;\n"           \
  "in vec2 vUv1;\n"           \
  "in vec2 vUv2;\n"           \
  "in vec2 vUv3;\n"           \
  "uniform sampler2D s0;\n"   \
  "uniform sampler2D s1;\n"   \
  "uniform sampler2D s2;\n"   \
  "uniform sampler2D s3;\n"   \
  "out vec4 oColor;\n"

// Slot order: premultiply, white fill, grey, sepia, additive, lerp, alpha sum.
const char* const kShaderSources[kShaderSlots] = {
    // Premultiply: a = t0.a * v0.a; colour and alpha of t0 scaled by a.
    KESTO_FRAGMENT_HEADER R"(
void main() {
  vec4 t0 = texture(s0, vUv0);
  vec4 r1 = vColor * t0;
  oColor = clamp(t0 * r1.a, 0.0, 1.0);
}
)",
    // White fill: the texture colour fades toward white as a falls.
    KESTO_FRAGMENT_HEADER R"(
void main() {
  vec4 t0 = texture(s0, vUv0);
  vec4 r1 = vColor * t0;
  vec3 r0 = (vec3(1.0) - t0.rgb) * r1.a;
  oColor = clamp(vec4(vec3(1.0) - r0, r1.a), 0.0, 1.0);
}
)",
    // Grey: luma of the texture in all three channels, texture alpha.
    KESTO_FRAGMENT_HEADER R"(
void main() {
  vec4 t0 = texture(s0, vUv0);
  float y = clamp(dot(vec3(0.299, 0.587, 0.114), t0.rgb), 0.0, 1.0);
  oColor = clamp(vec4(y, y, y, t0.a), 0.0, 1.0);
}
)",
    // Sepia: luma in all four channels plus the fixed chroma pair.
    KESTO_FRAGMENT_HEADER R"(
void main() {
  vec4 t0 = texture(s0, vUv0);
  float y = clamp(dot(vec3(0.299, 0.587, 0.114), t0.rgb), 0.0, 1.0);
  vec4 r0 = vec4(y);
  r0 = -0.2 * vec4(0.0, -0.344, 1.722, 0.0) + r0;
  r0 = 0.1 * vec4(1.402, -0.714, 0.0, 0.0) + r0;
  oColor = clamp(r0, 0.0, 1.0);
}
)",
    // Additive: vertex colour added to the texture; vertex alpha unused.
    KESTO_FRAGMENT_HEADER R"(
void main() {
  vec4 t0 = texture(s0, vUv0);
  oColor = clamp(vec4(t0.rgb + vColor.rgb, t0.a), 0.0, 1.0);
}
)",
    // Two-texture lerp: the vertex colour is the per-channel cross-fade factor.
    KESTO_FRAGMENT_HEADER R"(
void main() {
  vec4 t0 = texture(s0, vUv0);
  vec4 t1 = texture(s1, vUv1);
  oColor = clamp(vColor * t0 + (vec4(1.0) - vColor) * t1, 0.0, 1.0);
}
)",
    // Four-texture alpha sum: the glyph and its three outline offsets.
    KESTO_FRAGMENT_HEADER R"(
void main() {
  float a = texture(s0, vUv0).a;
  a = clamp(texture(s1, vUv1).a * vColor.a + a, 0.0, 1.0);
  a = clamp(texture(s2, vUv2).a * vColor.a + a, 0.0, 1.0);
  a = clamp(texture(s3, vUv3).a * vColor.a + a, 0.0, 1.0);
  oColor = clamp(vec4(vColor.rgb, a * vColor.a), 0.0, 1.0);
}
)",
};

// Texture-stage operations without a shader. The engine's stages take only
// the vertex colour and their own texture as arguments, so the result is the
// operation of the last enabled stage (uColorStage, uAlphaStage).
// Ops: x = 0 first argument, 1 second, 2 product; y, z = 0 vertex colour,
// 1 texture; a stage of -1 gives the vertex colour. The generic program
// takes them as uniforms; each configuration met gets a program of its own
// with them as constants, so the rasteriser runs no branch it does not need.
const char kStageUniforms[] = R"(
uniform int uColorStage;
uniform int uAlphaStage;
uniform ivec3 uColorOp;
uniform ivec3 uAlphaOp;
)";

const char kStageBody[] = R"(
vec4 StageTexture(int k) {
  if (k == 0) return texture(s0, vUv0);
  if (k == 1) return texture(s1, vUv1);
  if (k == 2) return texture(s2, vUv2);
  if (k == 3) return texture(s3, vUv3);
  return vColor;
}
vec4 Apply(ivec3 op, vec4 tex) {
  vec4 a = op.y == 1 ? tex : vColor;
  vec4 b = op.z == 1 ? tex : vColor;
  if (op.x == 0) return a;
  if (op.x == 1) return b;
  return a * b;
}
void main() {
  vec4 tc = StageTexture(uColorStage);
  vec4 ta = uAlphaStage == uColorStage ? tc : StageTexture(uAlphaStage);
  vec3 rgb = uColorStage < 0 ? vColor.rgb : Apply(uColorOp, tc).rgb;
  float a = uAlphaStage < 0 ? vColor.a : Apply(uAlphaOp, ta).a;
  oColor = clamp(vec4(rgb, a), 0.0, 1.0);
}
)";

const char kFragmentHeader[] = KESTO_FRAGMENT_HEADER;

// Programs of the stage configurations met so far, at most kMaxStagePrograms.
constexpr size_t kMaxStagePrograms = 64;

GLuint CompileShader(GLenum kind, const char* source) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    if (std::getenv("KESTO_DEBUG_GL")) {
      char log[1024];
      glGetShaderInfoLog(shader, sizeof log, nullptr, log);
      std::fprintf(stderr, "kesto: shader build failed: %s\n", log);
    }
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

bool BuildProgram(const char* fragment, ProgramInfo* out) {
  // Every program has the same vertex stage: it is compiled once per device.
  if (!g_Dev.vertexShader) g_Dev.vertexShader = CompileShader(GL_VERTEX_SHADER, kVertexShader);
  const GLuint vs = g_Dev.vertexShader;
  GLuint fs = vs ? CompileShader(GL_FRAGMENT_SHADER, fragment) : 0;
  if (!fs) return false;
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDetachShader(program, vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    glDeleteProgram(program);
    return false;
  }
  glUseProgram(program);
  const char* names[4] = {"s0", "s1", "s2", "s3"};
  for (int i = 0; i < 4; ++i) {
    GLint loc = glGetUniformLocation(program, names[i]);
    if (loc >= 0) glUniform1i(loc, i);
  }
  g_Dev.boundProgram = program;
  g_Dev.appliedValid = false;
  out->program = program;
  out->targetSize = glGetUniformLocation(program, "uTargetSize");
  return true;
}

}  // namespace

bool BuildPrograms() {
  // Room for every configuration at once: the draw path keeps pointers to them.
  g_Dev.stagePrograms.reserve(kMaxStagePrograms);
  const std::string generic = std::string(kFragmentHeader) + kStageUniforms + kStageBody;
  if (!BuildProgram(generic.c_str(), &g_Dev.stageProgram)) return false;
  GLuint p = g_Dev.stageProgram.program;
  g_Dev.stageColorStage = glGetUniformLocation(p, "uColorStage");
  g_Dev.stageAlphaStage = glGetUniformLocation(p, "uAlphaStage");
  g_Dev.stageColorOp = glGetUniformLocation(p, "uColorOp");
  g_Dev.stageAlphaOp = glGetUniformLocation(p, "uAlphaOp");
  return true;
}

const ProgramInfo* StageProgramFor(const StageConfig& config) {
  for (const StagePrograms::value_type& p : g_Dev.stagePrograms) {
    if (p.first == config.key) return &p.second;
  }
  if (g_Dev.stagePrograms.size() >= kMaxStagePrograms) return nullptr;
  char constants[256];
  std::snprintf(constants, sizeof constants,
                "\nconst int uColorStage = %d;\nconst int uAlphaStage = %d;\n"
                "const ivec3 uColorOp = ivec3(%d, %d, %d);\nconst ivec3 uAlphaOp = ivec3(%d, %d, %d);\n",
                config.colorStage, config.alphaStage, config.colorOp[0], config.colorOp[1], config.colorOp[2],
                config.alphaOp[0], config.alphaOp[1], config.alphaOp[2]);
  const std::string source = std::string(kFragmentHeader) + constants + kStageBody;
  ProgramInfo info;
  // A configuration whose program does not build keeps the generic one.
  if (!BuildProgram(source.c_str(), &info)) info = ProgramInfo{};
  g_Dev.stagePrograms.emplace_back(config.key, info);
  return info.program ? &g_Dev.stagePrograms.back().second : nullptr;
}

void ReleasePrograms() {
  for (StagePrograms::value_type& p : g_Dev.stagePrograms) {
    if (p.second.program) glDeleteProgram(p.second.program);
  }
  g_Dev.stagePrograms.clear();
  for (ProgramInfo& info : g_Dev.shaders) {
    if (info.program) glDeleteProgram(info.program);
  }
  g_Dev.shaders.clear();
  if (g_Dev.stageProgram.program) glDeleteProgram(g_Dev.stageProgram.program);
  g_Dev.stageProgram = ProgramInfo{};
  if (g_Dev.vertexShader) glDeleteShader(g_Dev.vertexShader);
  g_Dev.vertexShader = 0;
  g_Dev.boundProgram = 0;
}

uint32_t CreatePixelShader(int slot) {
  if (!g_Dev.created || slot < 0 || slot >= kShaderSlots) return 0;
  FlushPending();
  NoteContentChange();
  ProgramInfo info;
  if (!BuildProgram(kShaderSources[slot], &info)) return 0;
  for (size_t i = 0; i < g_Dev.shaders.size(); ++i) {
    if (!g_Dev.shaders[i].program) {
      g_Dev.shaders[i] = info;
      return static_cast<uint32_t>(i + 1);
    }
  }
  g_Dev.shaders.push_back(info);
  return static_cast<uint32_t>(g_Dev.shaders.size());
}

void ReleasePixelShader(uint32_t shader) {
  if (!g_Dev.created || shader == 0 || shader > g_Dev.shaders.size()) return;
  ProgramInfo& info = g_Dev.shaders[shader - 1];
  if (!info.program) return;
  FlushPending();
  NoteContentChange();
  if (g_Dev.boundProgram == info.program) {
    glUseProgram(0);
    g_Dev.boundProgram = 0;
  }
  glDeleteProgram(info.program);
  info = ProgramInfo{};
  if (g_Dev.state.pixelShader == shader) g_Dev.state.pixelShader = 0;
  g_Dev.appliedValid = false;
}

}  // namespace platform::gpu
