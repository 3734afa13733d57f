#pragma once
// Keeps transparent huge pages off for the process while a transcoding job
// runs. libx264 asks for huge pages for every frame buffer it allocates;
// where the kernel compacts memory on the spot for such requests (the
// common "madvise" defrag setting), a 4K job's first seconds went to the
// kernel (3 to 7 s of system time measured, in a 20 s job). Without them
// the encoder spends a little more time on address translation, and the
// 4K Medium job still ends 3 s sooner after another large process ran
// (measured). The previous setting comes back when the job ends.
namespace kuvo::convert {

class HugePagesOff {
 public:
  HugePagesOff();
  ~HugePagesOff();
  HugePagesOff(const HugePagesOff&) = delete;
  HugePagesOff& operator=(const HugePagesOff&) = delete;

 private:
  int previous_ = -1;  // -1: the setting could not be read, nothing to restore
};

// The process's current setting: 1 off, 0 allowed, -1 unknown.
int HugePagesDisabled();

}  // namespace kuvo::convert
