// The bare GL drawing that frame benchmarks measure the device against:
// linear sampling as the engine samples a plain layer, straight alpha blending.
#include "gl_reference_frame.h"

#include "gl_reference_program.h"
#include "platform/gl_frame_list.h"
#include "platform/gl_internal.h"

namespace platform::gpu {

namespace {

// Positions come in as back buffer pixels and leave as -1 to 1: with a width of 1280, x = 320
// gives 320 * 2 / 1280 - 1 = -0.5. Pixel y = 0 lands on GL's bottom row, the first that
// glReadPixels returns, so the frame read back starts with its top row.
const char kReferenceVertex[] = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
uniform vec2 uSize;
out vec2 vUv;
void main() {
  gl_Position = vec4(aPos * 2.0 / uSize - 1.0, 0.0, 1.0);
  vUv = aUv;
}
)";

// Everything OpenReferenceFrame makes and DrawReferenceFrame uses. A non-zero program marks it as
// open.
struct Reference {
  GLuint program = 0, vao = 0, vbo = 0, fbo = 0, target = 0;
  std::vector<GLuint> textures;
  std::vector<ReferenceQuad> quads;
  int width = 0, height = 0;
};
Reference g_Reference;

// The device keeps caches of what it bound; after the reference drew they
// no longer hold.
void ForgetDeviceBindings() {
  g_Dev.appliedValid = false;
  // ~0u and -1 are values no real binding or size takes, so a cached entry can't be mistaken for a
  // current one.
  g_Dev.boundProgram = ~0u;
  g_Dev.boundDrawFbo = ~0u;
  for (int u = 0; u < kTextureStages; ++u) g_Dev.boundNames[u] = g_Dev.boundSamplers[u] = ~0u;
  for (ProgramInfo& p : g_Dev.shaders) p.sizeW = p.sizeH = -1;
  for (StagePrograms::value_type& p : g_Dev.stagePrograms) p.second.sizeW = p.second.sizeH = -1;
  g_Dev.stageProgram.sizeW = g_Dev.stageProgram.sizeH = -1;
}

}  // namespace

// Closes any earlier reference first, so opening twice leaks nothing, and makes no GL objects
// unless the device is created.
bool OpenReferenceFrame(const std::vector<ReferenceTexture>& textures, const std::vector<ReferenceQuad>& quads) {
  CloseReferenceFrame();
  if (!g_Dev.created) return false;
  Reference& r = g_Reference;
  r.width = g_Dev.backBuffer.width;
  r.height = g_Dev.backBuffer.height;
  r.program = BuildReferenceProgram(kReferenceVertex, kReferenceSampleFragment);
  if (!r.program) return false;
  // glUniform writes to the program in use, and the values stay with that program, so the size and
  // texture unit are set just once.
  glUseProgram(r.program);
  glUniform2f(glGetUniformLocation(r.program, "uSize"), static_cast<float>(r.width), static_cast<float>(r.height));
  glUniform1i(glGetUniformLocation(r.program, "s0"), 0);
  // A sampler object on the unit would override the filter and wrap settings given to the textures
  // below.
  glBindSampler(0, 0);
  glActiveTexture(GL_TEXTURE0);
  for (const ReferenceTexture& t : textures) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // This format and type read each uint32_t as 0xAARRGGBB whatever the byte order: 0xFF800000 is
    // opaque with red 0x80. GL copies the pixels during the call.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, t.pixels);
    r.textures.push_back(id);
  }
  std::vector<float> v;
  for (const ReferenceQuad& q : quads) {
    // Four vertices of x, y, u, v in triangle strip order. Quad i therefore starts at vertex 4 *
    // i, which DrawReferenceFrame relies on.
    const float corners[16] = {q.left, q.top,    0, 0, q.right, q.top,    1, 0,
                               q.left, q.bottom, 0, 1, q.right, q.bottom, 1, 1};
    v.insert(v.end(), corners, corners + 16);
  }
  r.quads = quads;
  glGenVertexArrays(1, &r.vao);
  glBindVertexArray(r.vao);
  glGenBuffers(1, &r.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, r.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  // The vertex array records the buffer bound at this call, so the vbo must be bound before it.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(8));
  glGenTextures(1, &r.target);
  glBindTexture(GL_TEXTURE_2D, r.target);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, r.width, r.height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
  glGenFramebuffers(1, &r.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, r.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, r.target, 0);
  // glGetError also reports errors recorded by earlier calls, so one check covers the whole
  // set-up.
  const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE && glGetError() == GL_NO_ERROR;
  ForgetDeviceBindings();
  return ok;
}

void DrawReferenceFrame(std::vector<uint32_t>* pixels) {
  Reference& r = g_Reference;
  if (!r.program) return;
  FlushPending();
  glBindFramebuffer(GL_FRAMEBUFFER, r.fbo);
  glViewport(0, 0, r.width, r.height);
  glUseProgram(r.program);
  glBindVertexArray(r.vao);
  glBindSampler(0, 0);
  glActiveTexture(GL_TEXTURE0);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Blending depends on order: later quads cover earlier ones.
  for (size_t i = 0; i < r.quads.size(); ++i) {
    glBindTexture(GL_TEXTURE_2D, r.textures[static_cast<size_t>(r.quads[i].texture)]);
    glDrawArrays(GL_TRIANGLE_STRIP, static_cast<GLint>(4 * i), 4);
  }
  pixels->resize(static_cast<size_t>(r.width) * r.height);
  // Reading into memory waits for the drawing to finish, so a caller's timing includes it. The
  // target has no alpha, so each pixel reads back with alpha 0xFF.
  glReadPixels(0, 0, r.width, r.height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels->data());
  ForgetDeviceBindings();
}

void CloseReferenceFrame() {
  Reference& r = g_Reference;
  if (r.program && g_Dev.created) {
    glDeleteProgram(r.program);
    glDeleteVertexArrays(1, &r.vao);
    glDeleteBuffers(1, &r.vbo);
    glDeleteFramebuffers(1, &r.fbo);
    glDeleteTextures(1, &r.target);
    if (!r.textures.empty()) glDeleteTextures(static_cast<GLsizei>(r.textures.size()), r.textures.data());
    // Deleting a bound object unbinds it, and GL may hand its name out again, so a cached name
    // could match the wrong object.
    ForgetDeviceBindings();
  }
  // Also reset when the device is gone, since the old names mean nothing in a new context.
  g_Reference = Reference{};
}

}  // namespace platform::gpu
