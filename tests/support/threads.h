#ifndef PLOXEN_TESTS_SUPPORT_THREADS_H_
#define PLOXEN_TESTS_SUPPORT_THREADS_H_

namespace testing_support {

// Whether the process comes to run on one thread alone within about ten
// seconds. A joined thread may still be listed for a moment while the kernel
// reaps it, which a loaded machine stretches; a worker still running never
// leaves.
bool BecomesSingleThreaded();

}  // namespace testing_support

#endif  // PLOXEN_TESTS_SUPPORT_THREADS_H_
