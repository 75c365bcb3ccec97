// Rectangle region sets: two lists of rectangles with values at their
// corners combined into one list of pieces that do not overlap, where
// overlapping parts carry the sum of both values (at most 255).
#pragma once

#include <cstdint>

struct RegionRect {
  float x0, x1, y0, y1;  // x0 <= x < x1, y0 <= y < y1
  float tl, tr, bl, br;  // corner values, interpolated bilinearly inside
  void* texture;         // carried along, never looked at
  int32_t tile;
};

// Sets rect's corner values from parent's at rect's corners.
void InterpolateRegionCorners(const RegionRect& parent, RegionRect* rect);

class RegionNode {
 public:
  void Init();
  void SetData(const RegionRect& rect);
  // The next node, made when there is none (null when it cannot be made).
  RegionNode* AppendNext();
  // A new node right after this one, or null.
  RegionNode* InsertAfter();
  RegionNode* Next(bool skip);
  void AddChild(const RegionRect& rect);
  // The node's area less its children, as pieces.
  void ComputeRemainder();
  // The pieces one by one (removed ones skipped), null at the end.
  const RegionRect* NextPiece();
  // Unlinks the node and deletes its children and pieces.
  void Destroy();

  RegionNode* prev = nullptr;
  RegionNode* next = nullptr;
  RegionRect rect{};
  RegionNode* children = nullptr;
  RegionNode* pieces = nullptr;
  RegionNode* pieceCursor = nullptr;
  uint8_t removed = 0;
};

class RegionSet {
 public:
  RegionSet();
  ~RegionSet();
  RegionSet(const RegionSet&) = delete;
  RegionSet& operator=(const RegionSet&) = delete;

  // Lists 1-3 append a copy; list 0 empties all three.
  void Add(int list, const RegionRect& rect);
  void BuildOverlaps();
  void ResetCursors();
  const RegionRect* Next(int list);
  // Deletes the node and every node after it.
  static void DeleteList(RegionNode* node);

 private:
  RegionNode* head_[3] = {};
  RegionNode* position_[3] = {};
};
