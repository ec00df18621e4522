// The ids of the Windows programs' resources, for the resource script and
// for the code that loads them.
#pragma once

#define IDI_QUORREL 101
