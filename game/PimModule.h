#pragma once

#include "platform/forms.h"

namespace PimModule {

// A random integer from 0 to n (n >= 0). The runtime's generator is re-seeded
// from the clock's current second at every call, so calls within the same
// second give the same value.
vb::Int16 RandomInt(forms::Runtime& rt, vb::Int16 n);

}  // namespace PimModule
