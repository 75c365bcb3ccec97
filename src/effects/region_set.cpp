// Region sets. The sets are small (tens of rectangles), so pairs are tested
// exhaustively and children coalesced by repeated pairwise passes.
#include "effects/region_set.h"

#include <new>

namespace {

float Min(float a, float b) { return a < b ? a : b; }
float Max(float a, float b) { return a > b ? a : b; }

// Strict comparisons, so rectangles that only touch do not overlap: x 0..10 and 10..20 give false.
bool Overlap(const RegionRect& a, const RegionRect& b) {
  return b.x1 > a.x0 && b.x0 < a.x1 && b.y1 > a.y0 && b.y0 < a.y1;
}

// Appends a node holding rect after `last` (or as the head); the new node.
RegionNode* AppendTo(RegionNode** head, RegionNode* last, const RegionRect& rect) {
  RegionNode* n = nullptr;
  if (!last) {
    n = new (std::nothrow) RegionNode;
    if (!n) return nullptr;
    n->Init();
    *head = n;
  } else {
    while (last->next) last = last->next;
    // AppendNext returns an existing successor instead of making one, so without the walk to the
    // tail SetData would overwrite a node in use.
    n = last->AppendNext();
    if (!n) return nullptr;
  }
  n->SetData(rect);
  return n;
}

RegionNode* Last(RegionNode* n) {
  while (n && n->next) n = n->next;
  return n;
}

// Coalesces children along equal edges until a pass merges nothing.
void Coalesce(RegionNode*& list) {
  // Two rectangles join when they span the same range on one axis and touch or overlap on the
  // other: y 0..5 and 5..9 over the same x become 0..9. A grown rectangle may now fit one already
  // passed, hence the repeated passes. Only the later node of a pair is deleted, so the list head
  // stays valid. Corner values are not merged; ComputeRemainder uses only the edges of children.
  bool merged = true;
  while (merged) {
    merged = false;
    for (RegionNode* p = list; p; p = p->next) {
      for (RegionNode* q = p->next; q;) {
        RegionRect& a = p->rect;
        const RegionRect& b = q->rect;
        bool joined = false;
        if (a.x0 == b.x0 && a.x1 == b.x1 && b.y0 <= a.y1 && b.y1 >= a.y0) {
          a.y0 = Min(a.y0, b.y0);
          a.y1 = Max(a.y1, b.y1);
          joined = true;
        } else if (a.y0 == b.y0 && a.y1 == b.y1 && b.x0 <= a.x1 && b.x1 >= a.x0) {
          a.x0 = Min(a.x0, b.x0);
          a.x1 = Max(a.x1, b.x1);
          joined = true;
        }
        // Read before Destroy, which clears the links of q.
        RegionNode* after = q->next;
        if (joined) {
          q->Destroy();
          delete q;
          merged = true;
        }
        q = after;
      }
    }
  }
}

}  // namespace

// Interpolates along the parent's top and bottom edges at r's left and right, then between those
// results at r's top and bottom. With a parent over x 0..100 and a top edge going from 0 to 128,
// an r starting at x = 25 on that edge gets tl = 32.
void InterpolateRegionCorners(const RegionRect& p, RegionRect* r) {
  const float w = p.x1 - p.x0, h = p.y1 - p.y0;
  // An empty parent would cause a division by zero; its top-left value is used throughout.
  if (w <= 0 || h <= 0) {
    r->tl = r->tr = r->bl = r->br = p.tl;
    return;
  }
  const float fa = (r->x0 - p.x0) / w, fb = (r->x1 - p.x0) / w;
  const float ga = (r->y0 - p.y0) / h, gb = (r->y1 - p.y0) / h;
  auto top = [&](float f) { return p.tl + (p.tr - p.tl) * f; };
  auto bottom = [&](float f) { return p.bl + (p.br - p.bl) * f; };
  const float ta = top(fa), ba = bottom(fa), tb = top(fb), bb = bottom(fb);
  r->tl = ta + ga * (ba - ta);
  r->bl = ta + gb * (ba - ta);
  r->tr = tb + ga * (bb - tb);
  r->br = tb + gb * (bb - tb);
}

void RegionNode::Init() {
  prev = next = nullptr;
  rect = RegionRect{};
  children = pieces = pieceCursor = nullptr;
  removed = 0;
}

void RegionNode::SetData(const RegionRect& r) { rect = r; }

RegionNode* RegionNode::AppendNext() {
  if (next) return next;
  RegionNode* n = new (std::nothrow) RegionNode;
  if (!n) return nullptr;
  n->Init();
  n->prev = this;
  next = n;
  return n;
}

RegionNode* RegionNode::InsertAfter() {
  RegionNode* n = new (std::nothrow) RegionNode;
  if (!n) return nullptr;
  n->Init();
  n->prev = this;
  n->next = next;
  if (next) next->prev = n;
  next = n;
  return n;
}

RegionNode* RegionNode::Next(bool skip) {
  RegionNode* n = next;
  while (skip && n && n->removed) n = n->next;
  return n;
}

void RegionNode::AddChild(const RegionRect& r) { AppendTo(&children, Last(children), r); }

// Starts with one piece covering the whole node and cuts each child out of every piece it
// overlaps. For a node 0..100 square and a child at x 20..60, y 30..50, the pieces are the strips
// x 0..20 and 60..100 at full height, and x 20..60 at y 0..30 and 50..100.
void RegionNode::ComputeRemainder() {
  RegionSet::DeleteList(pieces);
  pieces = pieceCursor = nullptr;
  Coalesce(children);
  pieces = new (std::nothrow) RegionNode;
  if (!pieces) return;
  pieces->Init();
  pieces->SetData(rect);
  for (RegionNode* k = children; k; k = k->next) {
    const RegionRect& c = k->rect;
    for (RegionNode* p = pieces; p; p = p->next) {
      if (p->removed || !Overlap(p->rect, c)) continue;
      // The cut piece is only marked, so the walk can go on from it; NextPiece passes over it.
      p->removed = 1;
      const RegionRect P = p->rect;
      RegionRect parts[4];
      int count = 0;
      auto part = [&](float x0, float x1, float y0, float y1) {
        RegionRect r = P;
        r.x0 = x0;
        r.x1 = x1;
        r.y0 = y0;
        r.y1 = y1;
        parts[count++] = r;
      };
      if (P.x0 < c.x0) part(P.x0, c.x0, P.y0, P.y1);
      if (P.x1 > c.x1) part(c.x1, P.x1, P.y0, P.y1);
      // The upper and lower parts are limited to the child's width because the side strips already
      // take the full height; otherwise the corners would be covered twice.
      const float mx0 = Max(P.x0, c.x0), mx1 = Min(P.x1, c.x1);
      if (P.y0 < c.y0) part(mx0, mx1, P.y0, c.y0);
      if (P.y1 > c.y1) part(mx0, mx1, c.y1, P.y1);
      RegionNode* at = p;
      for (int i = 0; i < count; ++i) {
        RegionNode* n = at->InsertAfter();
        if (!n) break;
        parts[i].texture = rect.texture;
        parts[i].tile = rect.tile;
        n->SetData(parts[i]);
        at = n;
      }
      // The new parts lie outside this child and need no test against it. Later children start
      // from the list head and do see them.
      p = at;
    }
  }
  // Parts were copied with the corner values of the piece they came from, so all are computed
  // afresh from the node itself.
  for (RegionNode* p = pieces; p; p = p->next) InterpolateRegionCorners(rect, &p->rect);
  pieceCursor = pieces;
}

const RegionRect* RegionNode::NextPiece() {
  while (pieceCursor && pieceCursor->removed) pieceCursor = pieceCursor->next;
  if (!pieceCursor) return nullptr;
  const RegionRect* r = &pieceCursor->rect;
  pieceCursor = pieceCursor->next;
  return r;
}

// Does not free the node itself; the caller deletes it. A list head that points here has to be
// updated by the caller too.
void RegionNode::Destroy() {
  if (prev) prev->next = next;
  if (next) next->prev = prev;
  prev = next = nullptr;
  RegionSet::DeleteList(children);
  RegionSet::DeleteList(pieces);
  children = pieces = pieceCursor = nullptr;
}

RegionSet::RegionSet() = default;

RegionSet::~RegionSet() { Add(0, RegionRect{}); }

// Cuts the chain off from any node before it, then isolates each node before Destroy so that its
// unlinking touches no neighbour. Destroy calls back here for children and pieces, so nested lists
// go as well.
void RegionSet::DeleteList(RegionNode* node) {
  if (!node) return;
  if (node->prev) node->prev->next = nullptr;
  node->prev = nullptr;
  while (node) {
    RegionNode* after = node->next;
    node->prev = node->next = nullptr;
    if (after) after->prev = nullptr;
    node->Destroy();
    delete node;
    node = after;
  }
}

// position_ is the append point while a list is filled and the read cursor afterwards, so finish
// adding before reading with Next. Other list numbers are ignored.
void RegionSet::Add(int list, const RegionRect& rect) {
  if (list == 0) {
    for (int i = 0; i < 3; ++i) {
      DeleteList(head_[i]);
      head_[i] = position_[i] = nullptr;
    }
    return;
  }
  if (list < 1 || list > 3) return;
  RegionNode* n = AppendTo(&head_[list - 1], position_[list - 1], rect);
  if (n) position_[list - 1] = n;
}

// Each overlap of lists 1 and 2 goes to list 3 with the summed corner values and is noted as a
// child of both rectangles. What the children leave uncovered then follows with its own values.
// Rectangles within one list are not tested against each other, so each list has to be free of
// overlaps for the result to be so.
void RegionSet::BuildOverlaps() {
  for (RegionNode* a = head_[0]; a; a = a->Next(true)) {
    if (a->removed) continue;
    for (RegionNode* b = head_[1]; b; b = b->Next(true)) {
      if (b->removed || !Overlap(a->rect, b->rect)) continue;
      RegionRect i{};
      i.x0 = Max(a->rect.x0, b->rect.x0);
      i.x1 = Min(a->rect.x1, b->rect.x1);
      i.y0 = Max(a->rect.y0, b->rect.y0);
      i.y1 = Min(a->rect.y1, b->rect.y1);
      i.texture = b->rect.texture;
      i.tile = b->rect.tile;
      // Both sources are interpolated at the overlap's own corners before adding; two values of
      // 128 give 256, cut to 255.
      RegionRect ia = i, ib = i;
      InterpolateRegionCorners(a->rect, &ia);
      InterpolateRegionCorners(b->rect, &ib);
      i.tl = Min(255.0f, ia.tl + ib.tl);
      i.tr = Min(255.0f, ia.tr + ib.tr);
      i.bl = Min(255.0f, ia.bl + ib.bl);
      i.br = Min(255.0f, ia.br + ib.br);
      Add(3, i);
      a->AddChild(i);
      b->AddChild(i);
    }
  }
  for (int list = 0; list < 2; ++list) {
    for (RegionNode* n = head_[list]; n; n = n->Next(true)) {
      if (n->removed) continue;
      n->ComputeRemainder();
      while (const RegionRect* piece = n->NextPiece()) Add(3, *piece);
    }
  }
}

// Needed before reading: after filling, each position is at the last node added, and Next would
// return just that one.
void RegionSet::ResetCursors() {
  for (int i = 0; i < 3; ++i) position_[i] = head_[i];
}

// The pointer leads into the set's own node and ends with it, so use it before the set is emptied
// or destroyed.
const RegionRect* RegionSet::Next(int list) {
  if (list < 1 || list > 3) return nullptr;
  RegionNode*& p = position_[list - 1];
  while (p && p->removed) p = p->next;
  if (!p) return nullptr;
  const RegionRect* r = &p->rect;
  p = p->next;
  return r;
}
