/*
 * These tests create layers from definition texts, pictures, plain colours and pixel arrays, then
 * check the resulting records, the object table and the picture pool. CreateObjectFromName hands
 * back a record that the test frees itself with DestroyObjectRecord, while creators such as
 * CreateNamedObject register the layer in g_ObjectTable, where FindObjectById finds it again.
 * Replacement, duplication and recolouring work on such layers and are checked for who owns the
 * images, children and references afterwards. A deleted or replaced layer is cleared out by
 * SaveAllObjectStates followed by CollectDeletedObjects, so tests that count table entries call
 * them in that order.
 */
#include "graphics/object_creation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "graphics/image_buffers.h"
#include "graphics/layer_animation.h"
#include "graphics/motion_queue.h"
#include "graphics/object_properties.h"
#include "graphics/object_save_block.h"
#include "graphics/object_table.h"
#include "support/anm_writer.h"
#include "support/layer_fixtures.h"

namespace {

using Creation = layertest::LayerSceneTest;

// Sums the inUse marks over the whole pool, so the result is a count of entries as long as a mark
// is 0 or 1. Tests compare it with 0 to find leaked pictures and subtract it from
// kMaxGraphicImages to get the free entries.
int ImagesInUse() {
  int n = 0;
  for (const GraphicImage& e : g_GraphicPool) n += e.inUse;
  return n;
}

// Each candidate file has its own width, so the width of the layer tells which file was loaded: 4
// can only come from a.tga, 8 would mean that a.bmp was taken first.
TEST_F(Creation, NamesWithoutDefinitionTryEpaThenTgaThenBmp) {
  WriteImage("a.tga", 4, 2, 0xFF00FF00);
  WriteImage("a.bmp", 8, 2, 0xFF0000FF);
  WriteImage("b.bmp", 6, 2, 0xFF0000FF);
  GraphicObject* a = CreateObjectFromName("a", 3, nullptr, 0, 1, nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->width, 4);
  EXPECT_EQ(a->priority, 5);
  EXPECT_FLOAT_EQ(a->current.x, 638);  // code 3: pivot at the screen centre
  // Half of the 4 x 2 picture comes off the centre of the 1280 x 720 screen: 640 - 2 = 638 and 360
  // - 1 = 359.
  EXPECT_FLOAT_EQ(a->current.y, 359);
  GraphicObject* b = CreateObjectFromName("b", 3, nullptr, 0, 1, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->width, 6);
  EXPECT_EQ(CreateObjectFromName("missing", 3, nullptr, 0, 1, nullptr), nullptr);
  DestroyObjectRecord(a, 1);
  DestroyObjectRecord(b, 1);
  EXPECT_EQ(ImagesInUse(), 0);
}

// Two definitions share one picture, so the differences between the layers come from the texts
// alone.
TEST_F(Creation, DefinitionValuesShapeTheLayer) {
  WriteImage("hero.epa", 40, 20, 0xFFFFFFFF);
  WriteDef("hero",
           "src = hero.epa\r\nname = Hero\r\nshow = 0\r\nalpha = 128\r\nrgbcolor = 0x102030\r\n"
           "scale = 50\r\nxpos = 10\r\nypos = 20\r\nzdegree = 30\r\n");
  WriteDef("plain", "src = hero.epa\r\ntype = character\r\n");
  GraphicObject* o = CreateObjectFromName("hero", 3, nullptr, 0, 1, nullptr);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->priority, 5);  // no type: normal
  // With show = 0 the bits read 4; the plain definition below, which does not mention show, gets
  // 7.
  EXPECT_EQ(o->current.bits, 4u);
  EXPECT_STREQ(o->objectName, "Hero");
  EXPECT_STREQ(o->block.name, "hero");
  // The alpha of 128 is 0x80 and becomes the top byte over the rgbcolor 0x102030.
  EXPECT_EQ(o->current.vertexColour, 0x80102030u);
  EXPECT_EQ(o->current.red, 0x10);
  EXPECT_FLOAT_EQ(o->current.zoomX, 50);
  EXPECT_FLOAT_EQ(o->current.zoomY, 50);
  EXPECT_FLOAT_EQ(o->current.x, 10);
  EXPECT_FLOAT_EQ(o->current.y, 20);
  EXPECT_FLOAT_EQ(o->block.initialX, 10);
  EXPECT_FLOAT_EQ(o->current.rotZ, 30);
  // No state save has run yet, so the saved state still carries only the mark of a new layer.
  EXPECT_EQ(o->saved.flags, kStateNew);
  GraphicObject* p = CreateObjectFromName("plain", 3, nullptr, 0, 1, nullptr);
  ASSERT_NE(p, nullptr);
  // The same creation code gave the untyped layer priority 5; type = character puts this one a
  // step lower.
  EXPECT_EQ(p->priority, 4);
  EXPECT_EQ(p->current.bits, 7u);
  DestroyObjectRecord(o, 1);
  DestroyObjectRecord(p, 1);
}

// One parent gets two children with different placement flags, and the second child names itself
// as its own child, which would never end without a depth limit.
TEST_F(Creation, ChildrenArePlacedByTheirFlagsAndSelfReferenceStops) {
  WriteImage("body.epa", 100, 80, 0xFFFFFFFF);
  WriteImage("arm.epa", 20, 10, 0xFFFFFFFF);
  WriteDef("body", "src = body.epa\r\nxpos = 300\r\nypos = 100\r\nchild = arm, 3\r\nchild = hand, 2\r\n");
  WriteDef("arm", "src = arm.epa\r\n");
  WriteDef("hand", "src = arm.epa\r\nxpos = 5\r\nchild = hand, 2\r\n");  // refers to itself
  GraphicObject* body = CreateObjectFromName("body", 3, nullptr, 0, 1, nullptr);
  ASSERT_NE(body, nullptr);
  ASSERT_EQ(body->childCount, 2u);
  const GraphicObject* arm = body->children[0];
  EXPECT_EQ(arm->flags & kObjectIsChild, kObjectIsChild);
  EXPECT_EQ(arm->parent, body);
  // Flags 1 and no xpos: the child's pivot lands on the parent's.
  EXPECT_FLOAT_EQ(arm->current.x + arm->current.pivotX, body->current.x + body->current.pivotX);
  EXPECT_FLOAT_EQ(arm->current.y + arm->current.pivotY, body->current.y + body->current.pivotY);
  EXPECT_NE(arm->inheritFlags & kInheritPivot, 0u);
  // Flags 2, screen placement with xpos: x as given.
  const GraphicObject* hand = body->children[1];
  EXPECT_FLOAT_EQ(hand->current.x, 5);
  // Counts the links below hand, following the first child each time. The link from body to hand
  // is already one level, so kMaxChildDepth - 1 more are left before creation stops.
  int depth = 0;
  for (const GraphicObject* h = hand; h->childCount > 0; h = h->children[0]) ++depth;
  EXPECT_EQ(depth, kMaxChildDepth - 1);
  DestroyObjectRecord(body, 1);
  // Destroying the parent has to free the whole nested chain too; one forgotten descendant would
  // keep its picture in use.
  EXPECT_EQ(ImagesInUse(), 0);
}

// The name is the colour in hexadecimal without padding, so 0x80 gives COLOR80 and not
// COLOR00000080.
TEST_F(Creation, ColourObjectsAreNamedByTheirColour) {
  struct Case {
    uint32_t argb;
    const char* name;
  } cases[] = {{0xFF000000u, "COLORff000000"}, {0x80u, "COLOR80"}};
  for (const Case& c : cases) {
    GraphicObject* o = CreateColorObject(3, 10, 20, c.argb);
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(o->block.name, c.name);
    EXPECT_EQ(o->drawMode, 0x13010003u);
    EXPECT_EQ(o->drawKind, kDrawMultiQuad);
    EXPECT_EQ(o->quadCount, 1);
    // The pivot is 128 although the object is 10 wide: it does not follow the size.
    EXPECT_FLOAT_EQ(o->current.pivotX, 128);
    // Corner 3 of the quad is the one opposite the origin, so it holds the full width and height.
    EXPECT_FLOAT_EQ(o->current.geometry.quads[0].x[3], 10);
    EXPECT_FLOAT_EQ(o->current.geometry.quads[0].y[3], 20);
    DestroyObjectRecord(o, 1);
  }
}

// Fills the table step by step: the loop leaves two places below the limit, the first named layer
// leaves one, the filter pair is refused, and the second named layer takes the last. The refused
// pair must not leave half of itself behind, or that last layer would not fit.
TEST_F(Creation, RegisteringCreatorsRefuseWithOnePlaceLeft) {
  WriteImage("dot.epa", 2, 2, 0xFFFFFFFF);
  for (int i = 0; i < kCreateRefuseCount - 2; ++i) ASSERT_NE(CreateColorScreenObject(1, 0xFF000000u, 3, 0), 0u);
  EXPECT_NE(CreateNamedObject("dot", 3, 0, 0), 0);
  EXPECT_EQ(CreateColorFilter(kFilterModeMono, 33, 900), 0u);  // the pair needs two places
  EXPECT_NE(CreateNamedObject("dot", 3, 0, 0), 0);
  EXPECT_EQ(g_ObjectCount, kCreateRefuseCount);
  EXPECT_EQ(CreateNamedObject("dot", 3, 0, 0), 0);
  EXPECT_EQ(CreatePixelObject(nullptr, 1, 1, 5, 0), 0u);
  EXPECT_EQ(g_ObjectCount, kCreateRefuseCount);
}

// A filter is two registered layers, the wrapper with the requested id and its chained successor
// at priority 0, which is why a single creation brings the object count to 2.
TEST_F(Creation, ColourFilterPairGoesTogether) {
  const uint32_t id = CreateColorFilter(kFilterModeSepia, 33, 700);
  ASSERT_EQ(id, 700u);
  GraphicObject* wrapper = FindObjectById(700);
  ASSERT_NE(wrapper, nullptr);
  EXPECT_STREQ(wrapper->block.name, "COLORSEPIA");
  ASSERT_NE(wrapper->chainedSuccessor, nullptr);
  EXPECT_EQ(wrapper->chainedSuccessor->priority, 0);
  EXPECT_EQ(g_ObjectCount, 2);
  ASSERT_EQ(CreateColorFilter(kFilterModeMono, 33, 701), 701u);  // one filter at a time
  CollectDeletedObjects();
  SaveAllObjectStates();
  CollectDeletedObjects();
  // Two pairs would make four entries. A count of 2 shows that both halves of the sepia filter
  // went when the mono one replaced it.
  EXPECT_EQ(g_ObjectCount, 2);
  EXPECT_STREQ(FindObjectById(701)->block.name, "COLORMONO");
}

// The filter's capture lives on the display only: a buffer made from it, or
// a copy from it into one, finds no pixels and stays clear.
TEST_F(Creation, AFiltersCaptureGivesABufferNoPixels) {
  ASSERT_EQ(CreateColorFilter(kFilterModeSepia, 33, 700), 700u);
  GraphicObject* capture = FindObjectById(700)->chainedSuccessor;
  ASSERT_NE(capture, nullptr);
  ASSERT_NE(capture->image, nullptr);
  // The buffer is 4 x 4, hence the 16 pixels counted below. It belongs to the test, which frees it
  // at the end.
  ImageBuffer* b = CreateImageBufferFromObject(capture, 0, 0, 4, 4, 0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(std::count(b->pixels, b->pixels + 16, 0u), 16);
  CopyObjectToImageBuffer(b, capture, 2, 2);
  EXPECT_EQ(std::count(b->pixels, b->pixels + 16, 0u), 16);
  FreeImageBuffer(b);
}

// A copy shares the picture with its source but has its own reference list and, with
// kCopyChildren, its own child records. Deleting the source must therefore leave the copy whole.
TEST_F(Creation, DuplicatesOwnTheirResources) {
  WriteImage("pic.epa", 8, 8, 0xFF123456);
  WriteImage("kid.epa", 4, 4, 0xFF123456);
  WriteDef("pic", "src = pic.epa\r\nchild = kid, 2\r\n");
  GraphicObject* source = CreateNamedObjectPtr("pic", 3, 10, 0);
  ASSERT_NE(source, nullptr);
  SetObjectPosition(source, 50, 60, 0);
  const uint32_t copyId = DuplicateAndRegisterObject(source, 11, 2, kCopyChildren);
  ASSERT_EQ(copyId, 11u);
  GraphicObject* copy = FindObjectById(11);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->refs, source->refs);
  EXPECT_EQ(copy->refs->owner, copy);
  EXPECT_EQ(copy->image, source->image);
  // refCount counts the users beyond the first: two layers on one picture give 1, and once the
  // source is gone it reads 0 while inUse is still 1.
  EXPECT_EQ(source->image->refCount, 1);
  // The source has priority 5 and the copy was asked for with an offset of 2.
  EXPECT_EQ(copy->priority, 7);
  ASSERT_EQ(copy->childCount, 1u);
  EXPECT_NE(copy->children[0], source->children[0]);
  EXPECT_EQ(copy->children[0]->parent, copy);
  // The copy's block takes the position the source was moved to, so the copy starts from 50 even
  // though the definition gives no xpos.
  EXPECT_FLOAT_EQ(copy->block.initialX, 50);
  // The source goes; the copy keeps its image and children.
  DeleteObject(source);
  SaveAllObjectStates();
  CollectDeletedObjects();
  EXPECT_EQ(FindObjectTableIndex(source), -1);
  EXPECT_EQ(copy->image->inUse, 1);
  EXPECT_EQ(copy->image->refCount, 0);
  DestroyAllObjects();
  EXPECT_EQ(ImagesInUse(), 0);
}

// The replacement takes over what was done to the old layer since it was made (alpha, movement,
// position, queued motions) along with its id and table index, while the picture and its size come
// from the new definition.
TEST_F(Creation, ReplacementKeepsIdPlaceAndState) {
  WriteImage("day.epa", 16, 16, 0xFFFFFFFF);
  WriteImage("night.epa", 32, 16, 0xFF000000);
  WriteDef("night", "src = night.epa\r\nalpha = 10\r\n");
  ASSERT_NE(CreateNamedObject("day", 3, 1, 0), 0);
  GraphicObject* old = FindObjectById(1);
  ASSERT_NE(CreateNamedObject("day", 3, 2, 0), 0);
  SetObjectAlpha(old, 90, 0);
  MoveObject(old, 7, 0, 1);
  CMotionQueue queue;
  ASSERT_EQ(queue.AddMotionMove(0, old, 10, 0, 0, 0, 0), 1);
  ASSERT_TRUE(ReplaceObjectGraphic(1, "night", 0));
  GraphicObject* now = FindObjectById(1);
  ASSERT_NE(now, nullptr);
  ASSERT_NE(now, old);
  EXPECT_EQ(g_ObjectTable[0], now);  // the old one's place
  // The old layer is still in the table, directly behind its replacement, until deleted objects
  // are collected.
  EXPECT_EQ(g_ObjectTable[1], old);
  EXPECT_EQ(now->width, 32);
  // The alpha set on the old layer wins over the alpha = 10 in the night definition.
  EXPECT_EQ(now->current.alpha, 90);
  EXPECT_FLOAT_EQ(now->current.totalX, 7);
  // The x is carried over unchanged and not worked out again for the new width of 32.
  EXPECT_FLOAT_EQ(now->current.x, old->current.x);
  EXPECT_EQ(now->refs->owner, now);
  EXPECT_NE(now->refs->Find(kRefMotionQueue, &queue), nullptr);
  EXPECT_EQ(queue.slots[0][0]->object, now);  // the queue moves the new layer
  EXPECT_EQ(old->current.flags & kStateDeleted, kStateDeleted);
  // No state save ran before the replacement, so the old layer belongs to no earlier frame and
  // needs no backup entry. With a save first, as in
  // AReplacedLayerStaysInTheOldFrameUntilTheFrameEnds, there is one.
  EXPECT_EQ(g_BackupObjectCount, 0);
  EXPECT_FALSE(ReplaceObjectGraphic(99, "night", 0));
}

// A layer fading out and replaced by a coloured polygon goes on at the
// same alpha: its quads are drawn under the alpha it took over.
TEST_F(Creation, AReplacingPolygonDrawsUnderTheTakenAlpha) {
  WriteImage("day.epa", 16, 16, 0xFFFFFFFF);
  WriteDef("fan",
           "layer = p_none\r\nxsize = 10\r\nysize = 10\r\n"
           "vertex = 0,0,0xFFFF0000, 10,0,0xFFFF0000, 0,10,0xFFFF0000, 10,10,0xFFFF0000\r\n");
  ASSERT_NE(CreateNamedObject("day", 3, 1, 0), 0);
  SetObjectAlpha(FindObjectById(1), 51, 0);
  ASSERT_TRUE(ReplaceObjectGraphic(1, "fan", 0));
  const GraphicObject* now = FindObjectById(1);
  ASSERT_NE(now, nullptr);
  ASSERT_EQ(now->quadCount, 1);
  EXPECT_EQ(now->current.alpha, 51);
  // The polygon's vertices are opaque, so the alpha of 51 passes straight into the drawn colour:
  // 51 is 0x33, with the red left as it was.
  for (uint32_t c : now->current.geometry.drawnColours[0]) EXPECT_EQ(c, 0x33FF0000u);
}

// The first interior pixel of a bordered layer image.
uint32_t FirstPixel(const GraphicObject* o) { return o->image->pixels[o->image->stride + 1]; }

TEST_F(Creation, VariantsRecolourInOtherColours) {
  WriteImage("face.epa", 4, 4, 0xFF3060C0);
  ASSERT_NE(CreateNamedObject("face", 3, 5, 0), 0);
  GraphicObject* first = FindObjectById(5);
  ASSERT_EQ(ReplaceObjectVariant(5, 1), 1);
  GraphicObject* mono = FindObjectById(5);
  ASSERT_NE(mono, nullptr);
  EXPECT_NE(mono, first);
  EXPECT_EQ(mono->block.colourType, 1);
  EXPECT_EQ(mono->image->colourType, 1);
  const uint32_t grey = FirstPixel(mono);
  // Red and blue differ in the source picture (0x30 and 0xC0), so finding them equal proves that
  // the pixel was recoloured.
  EXPECT_EQ((grey >> 16) & 0xFF, grey & 0xFF);
  // A variant starts from the picture in normal colours: back to colour
  // type 0, the layer shows them again.
  ASSERT_EQ(ReplaceObjectVariant(5, 0), 1);
  GraphicObject* normal = FindObjectById(5);
  EXPECT_EQ(normal->block.colourType, 0);
  EXPECT_EQ(FirstPixel(normal), 0xFF3060C0u);
  // A colour layer has no image: it is copied as it is.
  ASSERT_NE(CreateColorScreenObject(1, 0xFF00FF00u, 3, 6), 0u);
  EXPECT_EQ(ReplaceObjectVariant(6, 2), 1);
  EXPECT_EQ(ReplaceObjectVariant(77, 2), 0);
}

// Pixel layers all carry the same image name: a variant of one must not
// pick up another's picture.
TEST_F(Creation, AVariantOfAPixelLayerKeepsItsOwnPicture) {
  const std::vector<uint32_t> red(16, 0xFFFF0000u), blue(16, 0xFF0000FFu);
  // The red layer is made first, so a lookup by the shared image name could find its picture
  // instead of the blue one.
  ASSERT_NE(CreatePixelObject(red.data(), 4, 4, 5, 1), 0u);
  struct Case {
    int32_t colourType;
    uint32_t expected;  // of blue
  } cases[] = {{0, 0xFF0000FFu}, {1, 0xFF181818u}, {2, 0xFF191612u}, {static_cast<int32_t>(0xFF00FF00u), 0xFF00FF00u}};
  uint32_t id = 10;
  // Each case makes a fresh blue layer under a new id and recolours it. The last one passes a
  // whole ARGB value as the colour type, and the blue pixel turns into that colour.
  for (const Case& c : cases) {
    ASSERT_NE(CreatePixelObject(blue.data(), 4, 4, 6, id), 0u);
    ASSERT_EQ(ReplaceObjectVariant(id, c.colourType), 1) << c.colourType;
    EXPECT_EQ(FirstPixel(FindObjectById(id)), c.expected) << c.colourType;
    ++id;
  }
  EXPECT_EQ(FirstPixel(FindObjectById(1)), 0xFFFF0000u);
  // Screen captures are pixel layers too.
  ASSERT_NE(CreateScreenCaptureObject(30, 0), 0u);
  const uint32_t captured = FirstPixel(FindObjectById(30));
  ASSERT_EQ(ReplaceObjectVariant(30, 0), 1);
  EXPECT_EQ(FirstPixel(FindObjectById(30)), captured);
}

// Parts blended onto a definition's image are part of its picture.
TEST_F(Creation, AVariantKeepsTheBlendedParts) {
  WriteImage("base.epa", 8, 8, 0xFFFFFFFF);
  WriteImage("dot.epa", 2, 2, 0xFFFF0000);
  WriteDef("face", "src = base.epa\r\nblend = dot.epa, 0, 0, 0, 0, 0, 0, 9\r\n");
  ASSERT_NE(CreateNamedObject("face", 3, 5, 0), 0);
  // The base is white, so red here shows that the dot was blended in before the variant is asked
  // for.
  ASSERT_EQ(FirstPixel(FindObjectById(5)), 0xFFFF0000u);
  ASSERT_EQ(ReplaceObjectVariant(5, 1), 1);
  const GraphicImage* image = FindObjectById(5)->image;
  EXPECT_EQ(image->pixels[image->stride + 1], 0xFF4C4C4Cu);  // the red dot in grey: 77 * 255 >> 8
  // Skipping the one-pixel border, this is interior pixel (4, 4), outside the 2 x 2 dot: white
  // base that stays white in grey.
  EXPECT_EQ(image->pixels[image->stride * 5 + 5], 0xFFFFFFFFu);
}

// A variant recolours the layer's picture and every picture its animations
// hold, each into a pool entry of its own. When the pool runs out halfway
// the variant is refused and the layer stays as it was.
TEST_F(Creation, AVariantThatCannotRecolourItsAnimationLeavesTheLayer) {
  // Two pictures, one for the layer and one for its animation, mean that a variant needs two free
  // pool entries while the old layer still holds its own two. One free entry is thus too few, and
  // two are just enough.
  WriteImage("face.epa", 4, 4, 0xFF3060C0);
  WriteImage("blink.epa", 2, 2, 0xFF3060C0);
  testing_support::AnmWriter anm(1);
  anm.Image(0, "blink.epa").Stream(0, {0}).Stream(1, {0});
  game_.WriteFile("graph/blink.anm", anm.Build());
  WriteDef("face", "src = face.epa\r\nanime = blink.anm\r\n");
  struct Case {
    int freeEntries;  // left in the pool when the variant is asked for
    int32_t result;
  } cases[] = {{1, 0}, {2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.freeEntries);
    ASSERT_NE(CreateNamedObject("face", 3, 5, 0), 0);
    GraphicObject* before = FindObjectById(5);
    ASSERT_NE(before->anim[0], nullptr);
    ASSERT_NE(before->anim[0]->data.images[0], nullptr);
    std::vector<uint8_t*> fillers;
    // Each mask takes up a pool entry, so loading them until only freeEntries remain sets the
    // shortage exactly.
    while (kMaxGraphicImages - ImagesInUse() > c.freeEntries) {
      uint8_t* mask = LoadMaskImage(0x00010001u, nullptr, nullptr, nullptr);
      ASSERT_NE(mask, nullptr);
      fillers.push_back(mask);
    }
    EXPECT_EQ(ReplaceObjectVariant(5, 1), c.result);
    GraphicObject* now = FindObjectById(5);
    ASSERT_NE(now, nullptr);
    if (c.result == 0) {
      EXPECT_EQ(now, before);
      EXPECT_EQ(now->block.colourType, 0);
      EXPECT_EQ(now->anim[0]->data.images[0]->colourType, 0);
      // With one entry free, a copy could recolour one picture before failing on the other; the
      // free count being unchanged shows that such an entry was given back.
      EXPECT_EQ(kMaxGraphicImages - ImagesInUse(), c.freeEntries) << "nothing kept of the refused copy";
    } else {
      EXPECT_EQ(now->image->colourType, 1);
      EXPECT_EQ(now->anim[0]->data.images[0]->colourType, 1);
    }
    // The masks belong to no layer, so DestroyAllObjects would not free them, and the next case
    // would start with a pool that is still full.
    for (uint8_t* mask : fillers) ReleaseGraphicImageByKey(mask);
    DestroyAllObjects();
  }
}

// The tag joins the table as a layer of its own, tied to the parent through attachedTo. It takes
// on the parent's offset of 40: the parent is at 40 + 5 = 45, and the character type gives 40 + 4
// = 44.
TEST_F(Creation, ChildObjectWithFlagsMinusOneIsALevelLayer) {
  WriteImage("base.epa", 4, 4, 0xFFFFFFFF);
  WriteDef("tag", "src = base.epa\r\ntype = character\r\n");
  ASSERT_NE(CreateNamedObject("base", 3, 3, 40), 0);
  GraphicObject* parent = FindObjectById(3);
  ASSERT_EQ(parent->priority, 45);
  GraphicObject* tag = CreateChildObject(parent, "tag", -1);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->priority, 44);
  EXPECT_EQ(tag->attachedTo, parent);
  EXPECT_GE(FindObjectTableIndex(tag), 0);
}

// The kept priorities are single classes and not a range: 1 lies between 0 and 23 and is still
// cleared.
TEST_F(Creation, ClearingForALoadKeepsOnlyUnsavedClasses) {
  struct Case {
    int32_t priority;
    bool stays;
  } cases[] = {{35, true}, {23, true}, {0, true}, {5, false}, {45, false}, {1, false}};
  for (const Case& c : cases) ASSERT_NE(CreateColorScreenObject(1, 0xFF000000u, c.priority, 0), 0u);
  ClearObjectsForLoad();
  EXPECT_EQ(g_ObjectCount, 3);
  for (int i = 0; i < g_ObjectCount; ++i) {
    const int32_t p = g_ObjectTable[i]->priority;
    EXPECT_TRUE(p == 35 || p == 23 || p == 0) << p;
  }
}

// No definition called another is written. The name in the block decides which text is read, and
// the block's position and colour type then replace the values of that text.
TEST_F(Creation, ADefinitionBlockOverridesTheDefinition) {
  WriteImage("pic.epa", 8, 8, 0xFFFFFFFF);
  WriteImage("kid.epa", 2, 2, 0xFFFFFFFF);
  WriteDef("saved", "src = pic.epa\r\nxpos = 1\r\nypos = 2\r\n");
  // Zeroing the block leaves the other child and animation slots marked unused, so only the ones
  // filled in below take part.
  DefinitionBlock block{};
  std::snprintf(block.name, sizeof block.name, "saved");
  block.initialX = 11;
  block.initialY = 22;
  block.colourType = 2;
  block.child[3].used = 1;
  std::snprintf(block.child[3].fileName, sizeof block.child[3].fileName, "kid");
  // The block's animation keeps the graphic it was saved from, even one
  // whose name is a single character.
  WriteImage("k.epa", 2, 2, 0xFFFF0000);
  testing_support::AnmWriter anm(1);
  // The %DEF% in the image name is filled in from the block's graphicName, so with k the animation
  // loads k.epa.
  anm.Image(0, "%DEF%.epa").Stream(0, {0}).Stream(1, {0});
  game_.WriteFile("graph/eye.anm", anm.Build());
  block.anim[1].used = 1;
  std::snprintf(block.anim[1].fileName, sizeof block.anim[1].fileName, "eye.anm");
  std::snprintf(block.anim[1].graphicName, sizeof block.anim[1].graphicName, "k");
  GraphicObject* o = CreateObjectFromName("another", 3, nullptr, 0, 1, &block);
  ASSERT_NE(o, nullptr);
  EXPECT_STREQ(o->block.name, "saved");
  EXPECT_FLOAT_EQ(o->current.x, 11);
  EXPECT_FLOAT_EQ(o->current.y, 22);
  EXPECT_EQ(o->block.colourType, 2);
  EXPECT_EQ(o->image->colourType, 2);
  EXPECT_EQ(o->childCount, 1u);
  // The child keeps its slot number 3 in the block although it is the only child the layer has.
  EXPECT_EQ(o->block.child[3].used, 1);
  EXPECT_STREQ(o->block.anim[1].graphicName, "k");
  ASSERT_NE(o->anim[1], nullptr);
  EXPECT_STREQ(o->anim[1]->data.imageNames[0], "k.epa");
  EXPECT_NE(o->anim[1]->data.images[0], nullptr);
  DestroyObjectRecord(o, 1);
}

// The snapshot count goes up for a duplicate as well as for a capture, and it drops as soon as the
// layers are deleted, with no save or collection in between.
TEST_F(Creation, ScreenCapturesAreCountedSnapshotsAndSoAreTheirCopies) {
  const uint32_t id = CreateScreenCaptureObject(30, 40);
  ASSERT_EQ(id, 30u);
  GraphicObject* capture = FindObjectById(30);
  EXPECT_EQ(capture->priority, 41);
  EXPECT_EQ(capture->width, 1280);
  EXPECT_TRUE(HasSnapshotObjects());
  ASSERT_EQ(DuplicateAndRegisterObject(capture, 31, 0, 0), 31u);
  EXPECT_EQ(g_SnapshotObjectCount, 2);
  DeleteObject(capture);
  DeleteObject(FindObjectById(31));
  EXPECT_FALSE(HasSnapshotObjects());
}

TEST_F(Creation, AReplacedLayerStaysInTheOldFrameUntilTheFrameEnds) {
  WriteImage("day.epa", 4, 4, 0xFFFFFFFF);
  WriteImage("dusk.epa", 4, 4, 0xFF000000);
  ASSERT_NE(CreateNamedObject("day", 3, 1, 0), 0);
  GraphicObject* old = FindObjectById(1);
  // This save makes the layer part of the previous frame, which is why the replacement below has
  // to put it in the backup table.
  SaveAllObjectStates();
  ASSERT_TRUE(ReplaceObjectGraphic(1, "dusk", 0));
  EXPECT_NE(FindObjectById(1), old);
  ASSERT_EQ(g_BackupObjectCount, 1);
  EXPECT_EQ(g_BackupObjectTable[0], old);
  // Only the current state is marked as deleted; the saved one is not, so the old frame still
  // counts the layer as present until the next save.
  EXPECT_EQ(old->saved.flags & kStateDeleted, 0u);
  SaveAllObjectStates();
  CollectDeletedObjects();
  EXPECT_EQ(g_ObjectCount, 1);
  EXPECT_EQ(g_ObjectTable[0], FindObjectById(1));
}

// With flags 0 the old arm goes over only if the new definition names the same child; flag 1 takes
// it over even when the definition has none, and flag 2 uses the new definition's own child.
TEST_F(Creation, ReplacementFlagsChooseChildrenAndPlacement) {
  WriteImage("a.epa", 40, 40, 0xFFFFFFFF);
  WriteImage("b.epa", 20, 20, 0xFFFFFFFF);
  WriteImage("arm.epa", 4, 4, 0xFFFFFFFF);
  WriteDef("one", "src = a.epa\r\nchild = arm, 2\r\n");
  WriteDef("two", "src = b.epa\r\nchild = arm, 2\r\n");
  WriteDef("bare", "src = b.epa\r\n");
  struct Case {
    const char* to;
    uint32_t flags;
    bool oldArmMoves;  // the old layer's own child goes over
    uint32_t children;
  } cases[] = {{"two", 0, true, 1}, {"bare", 1, true, 1}, {"two", 2, false, 1}, {"bare", 0, false, 0}};
  for (const Case& c : cases) {
    DestroyAllObjects();
    ASSERT_NE(CreateNamedObject("one", 3, 1, 0), 0);
    GraphicObject* old = FindObjectById(1);
    ASSERT_EQ(old->childCount, 1u);
    GraphicObject* arm = old->children[0];
    ASSERT_TRUE(ReplaceObjectGraphic(1, c.to, c.flags)) << c.to << c.flags;
    GraphicObject* now = FindObjectById(1);
    ASSERT_EQ(now->childCount, c.children) << c.to << c.flags;
    if (c.children) {
      EXPECT_EQ(now->children[0] == arm, c.oldArmMoves) << c.to << c.flags;
    }
    EXPECT_EQ(old->childCount, 1u);  // the old frame still has its arm
    EXPECT_NE(old->children[0], nullptr);
  }
  // Flag 4: the new pivot lands where the old one was.
  DestroyAllObjects();
  ASSERT_NE(CreateNamedObject("one", 3, 1, 0), 0);
  GraphicObject* old = FindObjectById(1);
  SetObjectPosition(old, 100, 100, 0);
  ASSERT_TRUE(ReplaceObjectGraphic(1, "bare", kReplaceKeepPivotSpot));
  GraphicObject* now = FindObjectById(1);
  EXPECT_FLOAT_EQ(now->current.pivotX, 10);
  // The old picture is 40 wide with its pivot at 20, so at x 100 the pivot lies at 120. The new
  // pivot is 10, which puts the new layer at x 110.
  EXPECT_FLOAT_EQ(now->current.x + now->current.pivotX, 120);
  EXPECT_FLOAT_EQ(now->current.y + now->current.pivotY, 120);
}

}  // namespace
