/*
 * Each turn delivers at most one event, then rechecks whether the loop must end.
 */
#include "platform/headless/headless_runtime.h"

namespace headless {

void HeadlessRuntime::ModalLoop(forms::Form& f) {
  while (!LoopShouldReturn(&f)) events_.DeliverNext(*this);
}

void HeadlessRuntime::MainLoop() {
  while (!LoopShouldReturn(nullptr)) events_.DeliverNext(*this);
}

}  // namespace headless
