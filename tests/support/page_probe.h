// What the end of a message page changes, seen from a script test: the click
// mark's layer, the newest message-history entry and the auto-advance wait.
// Sets up a mark layer (the object table alone, no images), a history whose
// newest entry is filled but not complete, and an auto wait counting 40
// characters at 10 ms each; takes them down again on destruction.
#pragma once

namespace testing_support {

class PageProbe {
 public:
  PageProbe();
  ~PageProbe();
  PageProbe(const PageProbe&) = delete;
  PageProbe& operator=(const PageProbe&) = delete;

  // A layer stands at the click mark's priority. The probe's mark has no
  // image, so a mark shown again is taken down and not put back.
  bool MarkUp() const;
  // The newest history entry was completed.
  bool EntryComplete() const;
  // The auto-advance wait counts no characters any more (it started over).
  bool AutoWaitStartedOver() const;
};

}  // namespace testing_support
