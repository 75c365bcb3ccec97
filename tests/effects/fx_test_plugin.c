/* Transition plug-ins for the host's tests, one source built several times
 * with a different FX_* definition each. Every plug-in keeps a log of the
 * calls it saw, read by the tests through FxTest_Log. */
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "effects/transition_plugin_api.h"
#include "fx_test_log.h"

/* Keeps the functions visible in a library built with hidden symbols, so that they can be looked
   up by name. */
#define EXPORT __attribute__((visibility("default")))

/* Each built variant has its own copy of this state. Nothing here clears the log, so its counts
   add up for as long as the library stays loaded. */
static FxTestLog g_log;
/* Start stores these pointers without copying the data, so both sources must stay valid until the
   last DrawFrame. In the FX_TILES build they really point to tile arrays and are cast back before
   use. */
static const uint32_t* g_old;
static const uint32_t* g_new;
static uint32_t g_duration;

EXPORT FxTestLog* FxTest_Log(void) { return &g_log; }

#ifdef FX_BADVER
EXPORT uint32_t GetDllVersion(void) { return 0x10000u; }
#else
EXPORT uint32_t GetDllVersion(void) { return KESTO_FX_VERSION; }
#endif

#if defined(FX_ACCEPTALL)
#define CAPS (KESTO_FX_DEST_DEVICE | KESTO_FX_SOURCE_BACKBUFFER | KESTO_FX_SOURCE2_TILES)
#elif defined(FX_REJECTSRC)
#define CAPS                                                                                        \
  (KESTO_FX_DEST_DEVICE | KESTO_FX_DEST_MEMORY | KESTO_FX_SOURCE_MEMORY | KESTO_FX_SOURCE_SURFACE | \
   KESTO_FX_SOURCE2_MEMORY | KESTO_FX_SOURCE2_SURFACE)
#elif defined(FX_TILES)
#define CAPS (KESTO_FX_DEST_DEVICE | KESTO_FX_SOURCE_TILES | KESTO_FX_SOURCE2_TILES)
#elif defined(FX_DEVICE)
#define CAPS (KESTO_FX_DEST_DEVICE | KESTO_FX_SOURCE_MEMORY | KESTO_FX_SOURCE2_MEMORY | KESTO_FX_KEEP_LOADED)
#else
/* The default when none of the names above is defined: both sources and the destination in memory. */
#define CAPS (KESTO_FX_DEST_MEMORY | KESTO_FX_SOURCE_MEMORY | KESTO_FX_SOURCE2_MEMORY)
#endif

#ifndef FX_NOCAPS
/* With FX_NOCAPS the function is left out altogether, so a lookup by name finds nothing. */
EXPORT uint32_t GetCaps(void) { return CAPS; }
#endif

EXPORT uint32_t SetMode(uint32_t source, uint32_t source2, uint32_t destination) {
  /* Only the first 64 calls are recorded, but the counter goes on, so it can exceed the number of
     valid entries. */
  if (g_log.setModeCalls < 64) {
    g_log.setMode[g_log.setModeCalls][0] = source;
    g_log.setMode[g_log.setModeCalls][1] = source2;
    g_log.setMode[g_log.setModeCalls][2] = destination;
  }
  ++g_log.setModeCalls;
#if defined(FX_REJECTSRC)
  /* Hands back the source value it was offered, where the other variants answer 0 or 1. */
  return source;
#elif defined(FX_ACCEPTALL)
  return 0;
#elif defined(FX_TILES)
  return source == KESTO_FX_SOURCE_TILES && source2 == KESTO_FX_SOURCE2_TILES && destination == KESTO_FX_DEST_DEVICE
             ? 0
             : 1;
#else
  /* Only memory in and out. */
  return source == KESTO_FX_SOURCE_MEMORY && source2 == KESTO_FX_SOURCE2_MEMORY &&
                 (destination == KESTO_FX_DEST_MEMORY || destination == KESTO_FX_DEST_DEVICE)
             ? 0
             : 1;
#endif
}

EXPORT uint32_t AdvInfo(uint32_t code, void* data) {
  if (g_log.advCount < 64) g_log.advCodes[g_log.advCount] = code;
  ++g_log.advCount;
#if defined(FX_ADVINFO)
  /* Code 0 is answered with the set of further codes this variant wants; the calls with those
     codes then fill the log and return 0. */
  if (code == 0) return KESTO_FX_INFO_SCREEN | KESTO_FX_INFO_QUERY;
  if (code == KESTO_FX_INFO_SCREEN) memcpy(g_log.screen, data, sizeof g_log.screen);
  if (code == KESTO_FX_INFO_QUERY) {
    KestoFxQueryFn query = (KestoFxQueryFn)data;
    KestoFxMapFn mapX = NULL;
    int32_t* bank = NULL;
    /* The result is used only if the query returned 0 and also filled in the pointer. */
    if (query(KESTO_FX_QUERY_MAP_X, &mapX) == 0 && mapX) g_log.mappedX = mapX(10);
    if (query(KESTO_FX_QUERY_BANK1, &bank) == 0 && bank) g_log.bank1First = bank[0];
    /* Cleared so that the pointer from the first bank cannot pass for the second if the query
       leaves it unset. */
    bank = NULL;
    if (query(KESTO_FX_QUERY_BANK2, &bank) == 0 && bank) g_log.bank2First = bank[0];
  }
  return 0;
#elif defined(FX_RUNAWAY)
  (void)data;
  return 0x1Fu; /* asks again for ever */
#else
  (void)data;
  (void)code;
  return 0;
#endif
}

EXPORT uint32_t Start(void* source, void* source2, uint32_t durationMs) {
  ++g_log.startCalls;
  g_log.startDuration = durationMs;
  g_old = (const uint32_t*)source;
  g_new = (const uint32_t*)source2;
  g_duration = durationMs;
#ifdef FX_STARTFAIL
  /* The failing variant has already counted the call and stored its arguments, so a test can still
     read them from the log. */
  return 1;
#else
  return 0;
#endif
}

#if defined(FX_TILES)
/* The old frame's tiles for the first half, the new frame's after, each tile
 * drawn where it came from. */
EXPORT uint32_t DrawFrame(void* destination, uint32_t elapsedMs) {
  KestoFxDevice* d = (KestoFxDevice*)destination;
  ++g_log.drawCalls;
  g_log.lastElapsed = elapsedMs;
  /* A time equal to the duration is still drawn; only a later one returns 1, as does a missing
     source. */
  if (elapsedMs > g_duration || !g_old || !g_new) return 1;
  /* With a duration of 1000 the old tiles are drawn up to 499 ms and the new ones from 500 ms. */
  const KestoFxTileArray* a = (const KestoFxTileArray*)(2 * elapsedMs < g_duration ? g_old : g_new);
  d->setDrawMode(0);
  for (int32_t i = 0; i < a->count; ++i) {
    const KestoFxTile* t = &a->tiles[i];
    /* Whole coordinates are pixel centres here, so edges lie half a pixel lower: a tile from 0 to
       256 spans -0.5 to 255.5. */
    const float x0 = (float)t->screenLeft - 0.5f, x1 = (float)t->screenRight - 0.5f;
    const float y0 = (float)t->screenTop - 0.5f, y1 = (float)t->screenBottom - 0.5f;
    /* Top left, top right, bottom left, bottom right: the order in which a strip of four vertices
       forms two triangles that fill the rectangle. */
    KestoFxVertex v[4] = {{x0, y0, 0, 1, 0xFFFFFFFFu, 0, t->leftU, t->topV},
                          {x1, y0, 0, 1, 0xFFFFFFFFu, 0, t->rightU, t->topV},
                          {x0, y1, 0, 1, 0xFFFFFFFFu, 0, t->leftU, t->bottomV},
                          {x1, y1, 0, 1, 0xFFFFFFFFu, 0, t->rightU, t->bottomV}};
    d->bindTexture(t->texture);
    d->drawStrip(v, 4);
  }
  return 0;
}
#elif defined(FX_DEVICE)
/* A green square over the top-left quarter, nothing else. */
EXPORT uint32_t DrawFrame(void* destination, uint32_t elapsedMs) {
  KestoFxDevice* d = (KestoFxDevice*)destination;
  ++g_log.drawCalls;
  g_log.lastElapsed = elapsedMs;
  if (elapsedMs > g_duration) return 1;
  KestoFxVertex v[4] = {{-0.5f, -0.5f, 0, 1, 0xFF00FF00u, 0, 0, 0},
                        {639.5f, -0.5f, 0, 1, 0xFF00FF00u, 0, 1, 0},
                        {-0.5f, 359.5f, 0, 1, 0xFF00FF00u, 0, 0, 1},
                        {639.5f, 359.5f, 0, 1, 0xFF00FF00u, 0, 1, 1}};
  d->setDrawMode(0);
  d->bindTexture(NULL);
  d->drawStrip(v, 4);
  return 0;
}
#else
/* A cross-fade in memory: old * (1 - t) + new * t per channel, t in 256ths. */
EXPORT uint32_t DrawFrame(void* destination, uint32_t elapsedMs) {
  uint32_t* out = (uint32_t*)destination;
  ++g_log.drawCalls;
  g_log.lastElapsed = elapsedMs;
  if (elapsedMs > g_duration || !g_old || !g_new) return 1;
  /* A duration of 0 takes the new frame at once and avoids a division by zero. Otherwise 500 of
     1000 ms gives 128, an even mix. */
  const uint32_t t = g_duration ? elapsedMs * 256u / g_duration : 256u;
  for (size_t i = 0; i < (size_t)KESTO_FX_WIDTH * KESTO_FX_HEIGHT; ++i) {
    uint32_t o = g_old[i], n = g_new[i], r = 0xFF000000u;
    /* Shifts 0, 8 and 16 cover the three colour bytes; the top byte keeps the 0xFF set above. */
    for (int s = 0; s < 24; s += 8) {
      /* The weights add up to 256, so the shifted sum stays within 0 to 255. With old 200, new 100
         and t 64: (200 * 192 + 100 * 64) >> 8 = 175. */
      uint32_t c = (((o >> s) & 0xFF) * (256u - t) + ((n >> s) & 0xFF) * t) >> 8;
      r |= c << s;
    }
    out[i] = r;
  }
  return 0;
}
#endif

EXPORT uint32_t End(void) {
  ++g_log.endCalls;
  return 0;
}

EXPORT void Error(uint32_t code) { (void)code; }
